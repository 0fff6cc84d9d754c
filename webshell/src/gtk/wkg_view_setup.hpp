#pragma once
// The one place that wires a view: every view of the application, a page's
// popups included, gets the same error page, crash recovery, navigation rules,
// titled dialogs, permission questions, edit menu, link overlay, keys and zoom.

#include "gtk/wkg_links.hpp"
#include "gtk/wkg_permissions.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace webshell {

struct AppContext;

// Outlives every view.
struct ViewSetup {
    const AppContext& context;
    LinkRouting& links;
    PermissionAnswers& permissions;
    // Without a GPU the engine's GL compositing runs on a software rasteriser:
    // about 90 MiB more memory, a dozen busy threads and later frames.
    bool paint_in_software = false;
};

// Puts the view in `window`, before its first load; `background` is its error page's.
void set_up_view(const ViewSetup& setup, GtkWindow* window, WebKitWebView* view, std::string background);

} // namespace webshell
