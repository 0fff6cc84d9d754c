// Windows the page opens from script. One with window features (a sign-in
// popup) becomes a window of the shell of its own, sharing the opener's
// process so that window.opener and window.close() work; its label is never
// the main window's, so an access policy for "main" admits nothing there. One
// without features is a new tab in a browser's terms: its web address goes to
// the user's browser.

#include "gtk/wkg_popup_window.hpp"

#include "core/link_schemes.hpp"
#include "glib/glib_signal.hpp"
#include "gtk/wkg_links.hpp"
#include "gtk/wkg_view_setup.hpp"

#include "webshell/window_options.hpp"

#include <memory>
#include <string>

namespace webshell {
namespace {

constexpr Size default_popup_size{800, 600};

struct Popup {
    Views* views;
    WebKitWebView* view;
    GtkWindow* window;
    GtkWindow* opener_window;
    WebKitWebView* opener_view;
    std::string uri;
    bool user_gesture;
    unsigned number;
};

// A popup names its size. Measured on this engine: the bars read the same
// with and without window features, and a window.open() without them gets the
// opener's size, so a size other than the opener's is what tells them apart.
bool wants_popup(WebKitWindowProperties* properties, GtkWidget* opener)
{
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    GtkAllocation size{};
    gtk_widget_get_allocation(opener, &size);
    return geometry.width > 0 && geometry.height > 0 && (geometry.width != size.width || geometry.height != size.height);
}

void on_ready_to_show(WebKitWebView* view, Popup* popup)
{
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    if (!wants_popup(properties, GTK_WIDGET(popup->opener_view))) {
        open_in_browser(popup->uri.c_str(), popup->user_gesture);
        // Not from inside the view's own signal.
        g_idle_add([](gpointer window) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return G_SOURCE_REMOVE;
        }, popup->window);
        return;
    }
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    gtk_window_set_default_size(popup->window, geometry.width > 0 ? geometry.width : default_popup_size.width,
                                geometry.height > 0 ? geometry.height : default_popup_size.height);
    gtk_window_set_transient_for(popup->window, popup->opener_window);
    gtk_widget_show_all(GTK_WIDGET(popup->window));
}

} // namespace

GtkWidget* open_popup(const ViewSetup& setup, WebKitWebView* opener, WebKitNavigationAction* action)
{
    Views& views = setup.links.views;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool user_gesture = webkit_navigation_action_is_user_gesture(action);
    const ViewEntry* opener_entry = views.entry(opener);
    if (!opener_entry) return nullptr;
    // Addresses for the desktop's handlers never need a window of ours.
    if (uri && *uri && !engine_shows(uri, setup.links.asset_scheme)) {
        open_outside(setup.links, opener, uri, user_gesture);
        return nullptr;
    }

    static unsigned opened = 0;
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto popup = std::make_shared<Popup>(
        Popup{&views, view, window, opener_entry->window, opener, uri ? uri : "", user_gesture, ++opened});
    const std::string label = "popup-" + std::to_string(popup->number);
    views.add(view, ViewEntry{label, label, window});
    set_up_view(setup, window, view, WindowOptions{}.background);

    glib::connect(view, "ready-to-show", [popup](WebKitWebView* view) { on_ready_to_show(view, popup.get()); });
    // window.close() from the page.
    glib::connect(view, "close", [window](WebKitWebView*) { gtk_widget_destroy(GTK_WIDGET(window)); });
    g_object_bind_property(view, "title", window, "title", G_BINDING_DEFAULT);
    glib::connect(window, "destroy", [popup](GtkWidget*) { popup->views->forget(popup->view); });
    return GTK_WIDGET(view);
}

} // namespace webshell
