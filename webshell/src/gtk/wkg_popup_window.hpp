#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webshell {

struct ViewSetup;

// The view for a window the page opens from script, or null when the request
// goes elsewhere.
GtkWidget* open_popup(const ViewSetup& setup, WebKitWebView* opener, WebKitNavigationAction* action);

} // namespace webshell
