#pragma once
// Which frame's link the user clicked. The engine tells a navigation's policy
// check neither the frame that made it nor that frame's origin; a script of
// ours in a world of its own, in every frame, tells each trusted click on a
// link with its frame's origin. The page's scripts cannot reach that world,
// nor post to its message handler, nor fake a trusted click.

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// Loop thread only.
class LinkClicks {
public:
    using Clock = std::chrono::steady_clock;

    void record(std::string origin, std::string address);
    // The origin of the frame whose link to `address` the user clicked just
    // now, once: the click is used up by the navigation it made.
    std::optional<std::string> take(std::string_view address);

private:
    struct Click {
        std::string origin;
        std::string address;
        Clock::time_point at;
    };
    void forget_old(Clock::time_point now);
    std::deque<Click> clicks_;
};

// Tells `clicks` of every trusted click on a link of a view of `manager`.
// `clicks` outlives the manager.
void watch_link_clicks(WebKitUserContentManager* manager, LinkClicks& clicks);

} // namespace webshell
