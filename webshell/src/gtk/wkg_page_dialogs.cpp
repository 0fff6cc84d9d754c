// The page's alert, confirm and prompt dialogs, titled with the product name
// rather than the engine's "JavaScript - <address>", and the question before
// a page starts a program of the desktop. The leave-page question stays the
// engine's own.

#include "gtk/wkg_page_dialogs.hpp"

#include "core/callback_guard.hpp"
#include "glib/glib_signal.hpp"

#include "webshell/app_context.hpp"

#include <glib/gi18n.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace webshell {
namespace {

// Long enough for any address a user reads; a longer one is cut.
constexpr std::size_t shown_address_bytes = 400;

// The dialogs on screen, each in its own nested loop; loop thread only.
std::vector<GtkDialog*> open_dialogs;

// GTK's own translations of its button labels.
const char* gtk_label(const char* label) { return g_dgettext("gtk30", label); }

std::string shown_address(std::string_view address)
{
    if (address.size() <= shown_address_bytes) return std::string(address);
    std::size_t end = shown_address_bytes;
    while (end > 0 && (static_cast<unsigned char>(address[end]) & 0xC0) == 0x80) --end;
    return std::string(address.substr(0, end)) + "…";
}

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

void ask_to_open_outside(WebKitWebView* view, const AppContext& app, std::string_view program,
                         std::string_view address, std::function<void(bool)> answer)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // Plain text, never markup: the address is the page's.
    GtkWidget* box = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                            dialog_text(dialog_words_of(app).open_outside, program).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", shown_address(address).c_str());
    gtk_window_set_title(GTK_WINDOW(box), std::string(app.identity.name).c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), gtk_label("_Open"), GTK_RESPONSE_ACCEPT);
    // Enter alone starts nothing.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);

    struct Asking {
        std::function<void(bool)> answer;
        bool answered = false;
        // Its window went first: nothing starts.
        ~Asking()
        {
            if (!answered) guard_callback("open outside", [this] { answer(false); });
        }
    };
    auto asking = std::make_unique<Asking>();
    asking->answer = std::move(answer);
    // Not a nested loop: the program's own exit is never held back by it.
    glib::connect(box, "response", [asking = std::move(asking)](GtkDialog* box, int response) {
        if (asking->answered) return;
        asking->answered = true;
        asking->answer(response == GTK_RESPONSE_ACCEPT);
        gtk_widget_destroy(GTK_WIDGET(box));
    });
    gtk_widget_show(box);
}

void title_page_dialogs(WebKitWebView* view, std::string_view product_name)
{
    glib::connect(view, "script-dialog",
                  [product = std::string(product_name)](WebKitWebView* view, WebKitScriptDialog* dialog) {
                      return on_script_dialog(view, dialog, product);
                  });
}

} // namespace webshell
