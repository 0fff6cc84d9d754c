#pragma once

#include "gtk/wkg_views.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace webshell {

// What routing a view's links needs: the application's views, and the scheme
// of its embedded assets, which the engine shows itself. Outlives every view.
struct LinkRouting {
    Views& views;
    std::string asset_scheme;
};

void route_links(const LinkRouting& routing, WebKitWebView* view);
// Hands `uri` to the desktop's handler for it, if the user asked for it.
void open_outside(const char* uri, bool user_gesture);
bool is_web_address(const char* uri);
// Schemes the engine shows itself; the desktop's handlers take the others.
bool engine_shows(const char* uri, std::string_view asset_scheme);

} // namespace webshell
