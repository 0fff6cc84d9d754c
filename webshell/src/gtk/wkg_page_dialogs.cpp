// The page's alert, confirm and prompt dialogs, titled with the product name
// rather than the engine's "JavaScript - <address>". The leave-page question
// stays the engine's own.

#include "gtk/wkg_page_dialogs.hpp"

#include "glib/glib_signal.hpp"

#include <glib/gi18n.h>

#include <algorithm>
#include <string>
#include <vector>

namespace webshell {
namespace {

// The dialogs on screen, each in its own nested loop; loop thread only.
std::vector<GtkDialog*> open_dialogs;

// GTK's own translations of its button labels.
const char* gtk_label(const char* label) { return g_dgettext("gtk30", label); }

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, const std::string& product)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* box = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), product.c_str());
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_OK"), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry);
        gtk_widget_show(entry);
    }
    open_dialogs.push_back(GTK_DIALOG(box));
    const bool accepted = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
    std::erase(open_dialogs, GTK_DIALOG(box));
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && accepted)
        webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(box);
    return TRUE;
}

} // namespace

void close_page_dialogs()
{
    // A copy: an answer may end its dialog's loop at once.
    const std::vector<GtkDialog*> open = open_dialogs;
    for (GtkDialog* dialog : open) gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
}

void title_page_dialogs(WebKitWebView* view, std::string_view product_name)
{
    glib::connect(view, "script-dialog",
                  [product = std::string(product_name)](WebKitWebView* view, WebKitScriptDialog* dialog) {
                      return on_script_dialog(view, dialog, product);
                  });
}

} // namespace webshell
