#include "gtk/wkg_window_closing.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"

#include <memory>

namespace webshell {
namespace {

struct Closing {
    WebKitWebView* view;
    // The user's close requests that the page has not answered yet.
    unsigned asked = 0;
    glib::Owned<GCancellable> going = glib::Owned<GCancellable>::adopt(g_cancellable_new());

    ~Closing() { g_cancellable_cancel(going.get()); }
};

// The engine has no word for "the user chose to stay", but it takes a view's
// requests in order and answers them in order: once a script run sent after
// the close request is back, the page has answered that request, with the
// close or by staying.
void await_answer(Closing* closing)
{
    webkit_web_view_evaluate_javascript(
        closing->view, "undefined", -1, nullptr, nullptr, closing->going.get(),
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            // The value is not wanted, only that the run came back.
            glib::Owned<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
            const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_clear_error(&error);
            if (gone) return;
            if (auto* closing = static_cast<Closing*>(data); closing->asked > 0) --closing->asked;
        },
        closing);
}

} // namespace

// A close request from the window manager asks the page first, as a browser
// does: its beforeunload may bring up the engine's leave-page question, and
// only when the page lets go does the engine answer with "close". A page's own
// window.close() does not end the program unless the user asked to close and
// the page has not answered yet; an exit the program requests destroys the
// window without asking anyone.
void ask_page_before_closing(GtkWindow* window, WebKitWebView* view)
{
    // The view's handler owns it: it goes with the view.
    auto owned = std::make_unique<Closing>();
    Closing* closing = owned.get();
    closing->view = view;

    glib::connect(window, "delete-event", [closing](GtkWidget*, GdkEvent*) -> gboolean {
        ++closing->asked;
        // A page with nothing to ask is closed at once, and `closing` with it.
        WebKitWebView* view = closing->view;
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
        webkit_web_view_try_close(view);
        if (!view) return TRUE;
        g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
        await_answer(closing);
        return TRUE;
    });
    glib::connect(view, "close", [owned = std::move(owned)](WebKitWebView* view) {
        if (owned->asked == 0) return;
        if (GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(toplevel))
            gtk_widget_destroy(toplevel);
    });
}

} // namespace webshell
