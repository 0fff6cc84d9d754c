#include "gtk/wkg_window_closing.hpp"

#include "glib/glib_signal.hpp"

#include <memory>

namespace webshell {
namespace {

struct Closing {
    WebKitWebView* view;
    bool user_asked = false;
};

} // namespace

// A close request from the window manager asks the page first, as a browser
// does: its beforeunload may bring up the engine's leave-page question, and
// only when the page lets go does the engine answer with "close". A page's own
// window.close() does not end the program unless the user asked to close; an
// exit the program requests destroys the window without asking anyone.
void ask_page_before_closing(GtkWindow* window, WebKitWebView* view)
{
    auto closing = std::make_shared<Closing>(Closing{view});

    glib::connect(window, "delete-event", [closing](GtkWidget*, GdkEvent*) -> gboolean {
        closing->user_asked = true;
        webkit_web_view_try_close(closing->view);
        return TRUE;
    });
    glib::connect(view, "close", [closing](WebKitWebView* view) {
        if (!closing->user_asked) return;
        if (GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(toplevel))
            gtk_widget_destroy(toplevel);
    });
}

} // namespace webshell
