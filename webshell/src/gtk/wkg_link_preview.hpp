#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webshell {

// The view under a small overlay at its bottom that shows where a link goes
// while the pointer is over it. Returns the widget to put in the window.
GtkWidget* show_link_targets(WebKitWebView* view);

} // namespace webshell
