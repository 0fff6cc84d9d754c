#pragma once

#include "gtk/wkg_link_clicks.hpp"
#include "gtk/wkg_views.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace webshell {

struct AppContext;

// What routing a view's links needs: the application's views and its access
// policy, the scheme of its embedded assets, which the engine shows itself,
// and the links the user clicked. Outlives every view.
struct LinkRouting {
    const AppContext& context;
    Views& views;
    std::string asset_scheme;
    LinkClicks clicks;
    // One question at a time: a page cannot stack them.
    bool asking = false;
};

void route_links(LinkRouting& routing, WebKitWebView* view);
// Hands `uri`, which a page of `view` navigates to, to the desktop's handler
// for it, if the user asked for it. A web address goes to the user's browser;
// any other program starts for a link the user clicked in a page that the
// policy admits, and otherwise only once the user has confirmed it.
void open_outside(LinkRouting& routing, WebKitWebView* view, const char* uri, bool user_gesture);
// Hands the web address `uri` to the user's browser, if the user asked for it.
void open_in_browser(const char* uri, bool user_gesture);

} // namespace webshell
