/*
 * Adds Undo and Redo to the engine's context menu for editable text. When a menu is about to show,
 * the editor state decides which of the two are offered; they go in just before Cut, followed by a
 * separator, and run as editing commands on the view.
 */
#include "gtk/wkg_edit_menu.hpp"

#include "glib/glib_signal.hpp"
#include "webshell/dialog_words.hpp"

#include <string>
#include <string_view>

namespace webshell {
namespace {

using Run = void (*)(GSimpleAction*, GVariant*, WebKitWebView*);

// The action lives as long as the menu item; it stops once the view is gone.
WebKitContextMenuItem* command_item(WebKitWebView* view, const char* name, std::string_view label, Run run)
{
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    g_signal_connect_object(action, "activate", G_CALLBACK(run), view, G_CONNECT_DEFAULT);
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action), std::string(label).c_str(), nullptr);
    // The menu item holds its own reference, so ours can go.
    g_object_unref(action);
    return item;
}

// Where the clipboard commands start, or the top when there are none.
unsigned edit_section_start(WebKitContextMenu* menu)
{
    unsigned position = 0;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++position)
        if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) == WEBKIT_CONTEXT_MENU_ACTION_CUT)
            return position;
    // The position now equals the number of items; 0 puts the commands first instead.
    return 0;
}

void add_undo_and_redo(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit, const DialogWords& words)
{
    if (!webkit_hit_test_result_context_is_editable(hit)) return;
    WebKitEditorState* state = webkit_web_view_get_editor_state(view);
    const bool undo = state && webkit_editor_state_is_undo_available(state);
    const bool redo = state && webkit_editor_state_is_redo_available(state);
    // With neither command, the separator would stand alone.
    if (!undo && !redo) return;
    // With Cut at position 2, Undo goes in at 2, Redo at 3 and the separator at 4, which moves Cut
    // to 5. Redo alone takes 2 and the separator 3.
    int position = static_cast<int>(edit_section_start(menu));
    if (undo)
        webkit_context_menu_insert(menu, command_item(view, "undo", words.undo, [](GSimpleAction*, GVariant*, WebKitWebView* view) {
            webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
        }), position++);
    if (redo)
        webkit_context_menu_insert(menu, command_item(view, "redo", words.redo, [](GSimpleAction*, GVariant*, WebKitWebView* view) {
            webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
        }), position++);
    webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), position);
}

} // namespace

void offer_undo_and_redo(WebKitWebView* view, const DialogWords& words)
{
    glib::connect(view, "context-menu",
                  [&words](WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit) -> gboolean {
        add_undo_and_redo(view, menu, hit, words);
        return FALSE; // the engine shows the menu
    });
}

} // namespace webshell
