#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier);
// A popup's keys, zoom kept where its opener's window keeps it.
void bind_popup_keys(GtkWindow* window, WebKitWebView* view, GtkWindow* opener);

} // namespace webshell
