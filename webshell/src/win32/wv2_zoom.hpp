#pragma once
// Zoom per origin as on Linux: each document shows its origin's level (another
// view's of the origin, or the kept one); a level the user sets (keys, the
// runtime's Ctrl+wheel) goes to the origin's other views and is kept once it
// settles. Pages without an origin, the layer's error page among them, show
// the default and keep nothing.

#include "win32/wv2_com.hpp"

#include <string>

namespace webshell {

// Follows `webview`'s documents in `controller` for the application
// `identifier`; best effort, as zoom is no reason to refuse a window.
void keep_zoom_by_origin(ICoreWebView2Controller* controller, ICoreWebView2* webview, std::string identifier);

// The controller's window goes: its level still waiting to settle is kept now.
void forget_zoom_of(ICoreWebView2Controller* controller);

} // namespace webshell
