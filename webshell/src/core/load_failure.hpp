#pragma once
// Why a page is not showing, and how the view recovers from it.

#include <chrono>
#include <deque>
#include <string>

namespace webshell {

enum class LoadFailure { offline, no_answer, certificate, crashed, other };

// A certificate is never bypassed, and a page that keeps crashing is not
// reopened in a loop: both wait for the user.
inline bool retries_by_itself(LoadFailure failure)
{
    return failure != LoadFailure::certificate && failure != LoadFailure::crashed;
}

// Seconds before automatic retry number `attempt` (0-based): 1, 2, 4 ... up to 60.
inline unsigned retry_delay_seconds(unsigned attempt)
{
    return attempt >= 6 ? 60u : 1u << attempt;
}

// Reload after a crash, unless the page ended `limit` times within `window`.
class CrashHistory {
public:
    using Clock = std::chrono::steady_clock;
    explicit CrashHistory(std::size_t limit = 3, Clock::duration window = std::chrono::minutes(1))
        : limit_(limit), window_(window)
    {
    }
    // Records one crash; true when the page may be reloaded.
    bool record(Clock::time_point now)
    {
        crashes_.push_back(now);
        while (!crashes_.empty() && now - crashes_.front() >= window_) crashes_.pop_front();
        return crashes_.size() < limit_;
    }

private:
    std::size_t limit_;
    Clock::duration window_;
    std::deque<Clock::time_point> crashes_;
};

struct ErrorPage {
    LoadFailure kind;
    std::string address;
    std::string reason_en;
    std::string reason_fa;
};

// The shell's own error page; every outside text in it is escaped.
std::string error_page_html(const ErrorPage& page, std::string_view product_name, std::string_view background);

} // namespace webshell
