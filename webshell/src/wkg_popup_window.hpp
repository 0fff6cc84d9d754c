#pragma once

#include "wkg_views.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webshell {

// The view for a window the page opens from script, or null when the request
// goes elsewhere.
GtkWidget* open_popup(Views& views, WebKitWebView* opener, WebKitNavigationAction* action);

} // namespace webshell
