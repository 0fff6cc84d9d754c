// What the window shows before the page's first paint: the page's background
// colour rather than the theme's grey.

#include "gtk/gtk_background.hpp"

#include "glib/glib_owned.hpp"

#include <string>

namespace webshell {

void show_background(GtkWindow* window, WebKitWebView* view, const std::string& colour)
{
    GdkRGBA rgba{};
    if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
    rgba.alpha = 1.0;
    webkit_web_view_set_background_color(view, &rgba);
    const auto provider = glib::Owned<GtkCssProvider>::adopt(gtk_css_provider_new());
    char* text = gdk_rgba_to_string(&rgba);
    const std::string css = std::string("window { background-color: ") + text + "; }";
    g_free(text);
    if (gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr))
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                       GTK_STYLE_PROVIDER(provider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace webshell
