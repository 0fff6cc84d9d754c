#pragma once
// The user's close of a window asks its page first, as a browser does. The
// runtime has no "try to close" and runs no beforeunload when a view closes,
// but it does before it navigates away: the close navigates the view to an
// address of its own, and the window goes once that navigation has completed
// (the page has let go and its unload has run). A page whose leave-page
// question the user declines stays, and so does the window.

#include "win32/w32_window.hpp"
#include "win32/wv2_com.hpp"

namespace webshell {

// Wires `window`'s close requests to `webview`. destroy() (the program's own
// exits) is never held back, nor is anything the page does taken for the
// user's close: neither its window.close() nor its own navigations.
HRESULT ask_page_before_closing(TopWindow& window, ICoreWebView2* webview);

} // namespace webshell
