#pragma once
// When an error page tries its page again, the same on every backend: after
// growing intervals while the page cannot be reached, at once when the system
// reports the network back or the user asks (F5), and never while one of our
// error pages is still on its way: the engine would drop that load, and the
// error page would come in anyway with no timed retry left. Such a retry goes
// out once the error page is in; the timed one stays armed until then.

#include "core/load_failure.hpp"

#include <optional>
#include <string>

namespace webshell {

class PageRetries {
public:
    // An error page for `page` goes out: the seconds until its timed retry,
    // nullopt when it waits for the user (a certificate, a page that keeps crashing).
    std::optional<unsigned> error_page_sent(ErrorPage page);
    // One of our error pages is in: the address to load now when a retry was
    // asked for while it came.
    std::optional<std::string> error_page_in();
    // A retry is asked for (the timer, the user): the address to load now,
    // nullopt when it waits for the error page on its way, or none is shown.
    std::optional<std::string> retry();
    // The system reports the network back: as retry(), for a page that is
    // retried by itself, its intervals starting again.
    std::optional<std::string> network_back();
    // A document of the page's own is on screen again.
    void page_back();
    // The page's process ended: an error page on its way never comes in.
    void error_pages_dropped() { pending_ = 0; }

    bool error_page_pending() const { return pending_ > 0; }
    // The error page on screen or on its way, if any.
    const std::optional<ErrorPage>& shown() const { return shown_; }

private:
    std::optional<ErrorPage> shown_;
    unsigned pending_ = 0;
    bool retry_once_in_ = false;
    unsigned attempts_ = 0;
};

} // namespace webshell
