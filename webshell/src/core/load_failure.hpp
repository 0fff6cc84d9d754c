#pragma once
// Why a page is not showing, and how the view recovers from it.

#include "webshell/page_words.hpp"

#include <chrono>
#include <deque>
#include <span>
#include <string>
#include <string_view>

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

// The layer's own reasons for a refused certificate, as bits.
struct CertificateProblem {
    enum : unsigned {
        unknown_authority = 1u << 0,
        wrong_host = 1u << 1,
        not_yet_valid = 1u << 2,
        expired = 1u << 3,
        revoked = 1u << 4,
        insecure = 1u << 5,
        unverified = 1u << 6,
    };
};

struct ErrorPage {
    LoadFailure kind;
    std::string address;
    // The engine's message, in one language: shown once, in the section of
    // that language or, when no section has it, apart from them.
    std::string engine_message;
    std::string engine_language;
    // The layer's own reason, given in each language's words instead.
    unsigned certificate_problems = 0; // CertificateProblem bits
    bool over_memory_limit = false;    // a crash
};

// The language of the process's messages ("en" when untranslated) from a
// locale name such as "fa_IR.UTF-8".
std::string message_language(std::string_view locale);

// The layer's error page, a section per language of `words` (the neutral
// English when empty); every outside text in it is escaped.
std::string error_page_html(const ErrorPage& page, std::string_view product_name, std::string_view background,
                            std::span<const PageWords> words = {});

} // namespace webshell
