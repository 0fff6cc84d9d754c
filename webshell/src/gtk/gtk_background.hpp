#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace webshell {

// `colour` as "#rrggbb"; anything GDK cannot read leaves the defaults.
void show_background(GtkWindow* window, WebKitWebView* view, const std::string& colour);

} // namespace webshell
