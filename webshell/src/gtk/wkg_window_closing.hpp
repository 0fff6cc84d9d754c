/*
 * Passes a window's close request through its page first.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webshell {

void ask_page_before_closing(GtkWindow* window, WebKitWebView* view);

} // namespace webshell
