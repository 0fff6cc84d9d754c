#pragma once

#include "gtk/wkg_links.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webshell {

// The view for a window the page opens from script, or null when the request
// goes elsewhere.
GtkWidget* open_popup(const LinkRouting& routing, WebKitWebView* opener, WebKitNavigationAction* action);

} // namespace webshell
