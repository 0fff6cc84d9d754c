// The page's alert, confirm and prompt dialogs, titled with the product name
// rather than the engine's "JavaScript - <address>", and the question before
// a page starts a program of the desktop. The leave-page question stays the
// engine's own.

#include "gtk/wkg_page_dialogs.hpp"

#include <glib/gi18n.h>

#include <string>

namespace webshell {
namespace {

// "%s": the program's name as the desktop shows it.
constexpr const char* open_outside_question = "Open this address with %s?";
// Long enough for any address a user reads; a longer one is cut.
constexpr std::size_t shown_address_bytes = 400;

// GTK's own translations of its button labels.
const char* gtk_label(const char* label) { return g_dgettext("gtk30", label); }

std::string naming(std::string_view text, std::string_view name)
{
    const auto at = text.find("%s");
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, at)).append(name).append(text.substr(at + 2));
}

std::string shown_address(std::string_view address)
{
    if (address.size() <= shown_address_bytes) return std::string(address);
    std::size_t end = shown_address_bytes;
    while (end > 0 && (static_cast<unsigned char>(address[end]) & 0xC0) == 0x80) --end;
    return std::string(address.substr(0, end)) + "…";
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    const auto* product = static_cast<const std::string*>(data);
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* box = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), product->c_str());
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
    const bool accepted = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && accepted)
        webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(box);
    return TRUE;
}

} // namespace

void ask_to_open_outside(WebKitWebView* view, std::string_view product_name, std::string_view program,
                         std::string_view address, std::function<void(bool)> answer)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // Plain text, never markup: the address is the page's.
    GtkWidget* box = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                            naming(open_outside_question, program).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", shown_address(address).c_str());
    gtk_window_set_title(GTK_WINDOW(box), std::string(product_name).c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_Open"), GTK_RESPONSE_ACCEPT);
    // Enter alone starts nothing.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);

    struct Asking {
        std::function<void(bool)> answer;
        bool answered = false;
    };
    // Not a nested loop: the program's own exit is never held back by it.
    g_signal_connect_data(box, "response", G_CALLBACK(+[](GtkDialog* box, int response, gpointer data) {
        auto* asking = static_cast<Asking*>(data);
        if (asking->answered) return;
        asking->answered = true;
        asking->answer(response == GTK_RESPONSE_ACCEPT);
        gtk_widget_destroy(GTK_WIDGET(box));
    }), new Asking{std::move(answer)}, [](gpointer data, GClosure*) {
        // Its window went first: nothing starts.
        auto* asking = static_cast<Asking*>(data);
        if (!asking->answered) asking->answer(false);
        delete asking;
    }, G_CONNECT_DEFAULT);
    gtk_widget_show(box);
}

void title_page_dialogs(WebKitWebView* view, std::string_view product_name)
{
    auto* product = new std::string(product_name);
    g_object_set_data_full(G_OBJECT(view), "webshell-dialog-title", product,
                           [](gpointer data) { delete static_cast<std::string*>(data); });
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), product);
}

} // namespace webshell
