#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

// `start_address` is what the window loads first; the first window's takes
// over the single zoom level that earlier versions kept for every page.
void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier,
                       std::string_view start_address);
// A popup's keys, zoom kept where its opener's window keeps it.
void bind_popup_keys(GtkWindow* window, WebKitWebView* view, GtkWindow* opener);

} // namespace webshell
