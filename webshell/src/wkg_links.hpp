#pragma once

#include "gtk_app_impl.hpp"

namespace webshell {

// wkg_links.cpp
void route_links(App::Impl& impl, WebKitWebView* view);
// Hands `uri` to the desktop's handler for it, if the user asked for it.
void open_outside(const char* uri, bool user_gesture);
bool is_web_address(const char* uri);
// Schemes the engine shows itself; the desktop's handlers take the others.
bool engine_shows(const char* uri);

// wkg_popup_window.cpp: the view for a window the page opens from script, or
// null when the request goes elsewhere.
GtkWidget* open_popup(App::Impl& impl, WebKitWebView* opener, WebKitNavigationAction* action);

} // namespace webshell
