#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier);
// Before the first window's first load: the single zoom level that earlier
// versions kept for every page becomes the level of that window's start page.
void adopt_earlier_zoom(std::string_view identifier, std::string_view start_address);

} // namespace webshell
