#pragma once

#include "wkg_views.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

void route_links(Views& views, WebKitWebView* view);
// Hands `uri` to the desktop's handler for it, if the user asked for it.
void open_outside(const char* uri, bool user_gesture);
bool is_web_address(const char* uri);
// Schemes the engine shows itself; the desktop's handlers take the others.
bool engine_shows(const char* uri);

} // namespace webshell
