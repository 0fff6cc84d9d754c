/*
 * Shows a message dialog without waiting for it: the call returns at once, and any response,
 * closing the window included, destroys it.
 */
#include "gtk/gtk_notice.hpp"

#include "glib/glib_signal.hpp"

namespace webshell {

void show_notice(GtkWidget* near, const std::string& title, GtkMessageType type, const std::string& text,
                 const std::string& detail)
{
    GtkWidget* toplevel = near ? gtk_widget_get_toplevel(near) : nullptr;
    // A widget outside any window is its own toplevel, hence the check.
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    // Passed as an argument, a text such as "50% done" is not read as a format.
    GtkWidget* box =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_CLOSE, "%s", text.c_str());
    if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    glib::connect(box, "response", [](GtkDialog* dialog, int) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
    gtk_widget_show(box);
}

} // namespace webshell
