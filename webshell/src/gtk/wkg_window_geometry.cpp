#include "gtk/wkg_window_geometry.hpp"

#include "gtk/wkg_owned.hpp"

namespace webshell {
namespace {

// Runs in every frame before the page's scripts, so each realm's own copies
// are gone before a page could borrow one for the top window (only a realm
// of the top document's origin may call them on it).
constexpr const char* geometry_script = R"js((() => {
  'use strict';
  const ignore = function () {};
  for (const name of ['moveBy', 'moveTo', 'resizeBy', 'resizeTo']) {
    try {
      Object.defineProperty(window, name, { value: ignore, writable: false, enumerable: true, configurable: false });
    } catch (_) {}
  }
})();)js";

} // namespace

// The window's size and place belong to the user and the layer. Outside
// automation the engine only records a page's request in the view's window
// properties, which the layer never applies; under automation it moves the
// window itself, so the request must not reach it.
void keep_window_geometry(WebKitUserContentManager* manager)
{
    const auto script = glib::Owned<WebKitUserScript>::adopt(
        webkit_user_script_new(geometry_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

} // namespace webshell
