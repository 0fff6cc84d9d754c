/*
 * Tracks the error page last sent, how many are still on their way and whether a retry is being
 * held back for them.
 */
#include "core/page_retries.hpp"

namespace webshell {

std::optional<unsigned> PageRetries::error_page_sent(ErrorPage page)
{
    ++pending_;
    const bool timed = retries_by_itself(page.kind);
    shown_ = std::move(page);
    if (!timed) return std::nullopt;
    // The count is passed before it grows, so the first delay is for attempt 0.
    return retry_delay_seconds(attempts_++);
}

std::optional<std::string> PageRetries::error_page_in()
{
    // With two error pages on their way, the first arrival only lowers pending_ to 1; the second
    // releases the held retry.
    if (pending_ == 0 || --pending_ > 0 || !retry_once_in_) return std::nullopt;
    return retry();
}

std::optional<std::string> PageRetries::retry()
{
    if (pending_ > 0) {
        retry_once_in_ = true;
        return std::nullopt;
    }
    retry_once_in_ = false;
    if (!shown_) return std::nullopt;
    return shown_->address;
}

std::optional<std::string> PageRetries::network_back()
{
    if (!shown_ || !retries_by_itself(shown_->kind)) return std::nullopt;
    attempts_ = 0;
    return retry();
}

void PageRetries::page_back()
{
    retry_once_in_ = false;
    shown_.reset();
    attempts_ = 0;
}

} // namespace webshell
