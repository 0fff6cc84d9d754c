#include "webshell/facilities.hpp"

#include <array>

namespace webshell {
namespace {

constexpr std::array<std::string_view, 4> app_commands{"app.name", "app.version", "app.identifier", "app.shell_version"};
constexpr std::array<std::string_view, 4> event_commands{"event.stream", "event.listen", "event.unlisten", "event.emit"};
constexpr std::array<std::string_view, 3> window_commands{"window.label", "window.title", "window.is_maximized"};
constexpr std::array<std::string_view, 2> webview_commands{"webview.label", "webview.url"};
constexpr std::array<std::string_view, 4> path_commands{"path.join", "path.basename", "path.dirname", "path.extname"};
constexpr std::array<std::string_view, 1> resources_commands{"resources.close"};

// The shell has no image handles, menus or tray yet: their default sets admit nothing.
constexpr std::array<Facility, 9> facilities{{
    {"app", app_commands},
    {"event", event_commands},
    {"image", {}},
    {"menu", {}},
    {"path", path_commands},
    {"resources", resources_commands},
    {"tray", {}},
    {"webview", webview_commands},
    {"window", window_commands},
}};

} // namespace

std::span<const Facility> builtin_facilities() { return facilities; }

} // namespace webshell
