#include "gtk/wkg_window_closing.hpp"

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
    auto* closing = new Closing{view};

    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
        auto* closing = static_cast<Closing*>(data);
        closing->user_asked = true;
        webkit_web_view_try_close(closing->view);
        return TRUE;
    }), closing);
    g_signal_connect_data(view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer data) {
        if (!static_cast<Closing*>(data)->user_asked) return;
        if (GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(toplevel))
            gtk_widget_destroy(toplevel);
    }), closing, [](gpointer data, GClosure*) { delete static_cast<Closing*>(data); }, G_CONNECT_DEFAULT);
}

} // namespace webshell
