#pragma once
// The window.* and webview.* commands: read-only questions a page asks about
// its own window and view, answered alike by every backend.

#include "webshell/outcome.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// What a backend reads of the calling view; asked only for the command that needs it.
struct CallerView {
    std::string_view window_label;
    std::string_view webview_label;
    std::function<std::string()> title;
    std::function<bool()> maximized;
    std::function<std::string()> address; // the top document's, empty when it has none
};

// nullopt when `command` is not one of these. `origin` is the caller's.
std::optional<Outcome> run_view_query(const CallerView& view, std::string_view origin, std::string_view command);

} // namespace webshell
