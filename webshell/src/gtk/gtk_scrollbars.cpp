// Classic scrollbars by default. An overlay scrollbar appears whenever a page
// becomes scrollable and fades out again: the engine repaints the view on every
// frame of that animation, seconds of busy CPU (far more when it composites on
// a software rasteriser) on a page that the user sees as still.
#include "gtk/gtk_scrollbars.hpp"

#include <gtk/gtk.h>

namespace webshell {

void use_classic_scrollbars()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (settings && g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "gtk-overlay-scrolling"))
        g_object_set(settings, "gtk-overlay-scrolling", FALSE, nullptr);
}

} // namespace webshell
