#include "core/view_queries.hpp"

#include "core/download_origin.hpp"

#include "webshell/policy.hpp"

namespace webshell {

std::optional<Outcome> run_view_query(const CallerView& view, std::string_view origin, std::string_view command)
{
    if (command == "window.label") return Outcome::result(std::string(view.window_label));
    if (command == "window.title") return Outcome::result(view.title());
    if (command == "window.is_maximized") return Outcome::result(view.maximized());
    if (command == "webview.label") return Outcome::result(std::string(view.webview_label));
    if (command == "webview.url") {
        // The full address may hold secrets of the top document (a token in its
        // fragment): only a frame of that document's own origin reads it.
        std::string address = view.address();
        if (address.empty() || !same_origin(origin, origin_of_address(address)))
            return Outcome::error("webview.url is answered only to the top document's origin");
        return Outcome::result(std::move(address));
    }
    return std::nullopt;
}

} // namespace webshell
