// The browser keys and mouse buttons: reload, back and forward, and zoom kept
// across runs. They act before the page sees them, as in a browser.

#include "gtk/gtk_keys.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"
#include "core/zoom_levels.hpp"
#include "posix/zoom_store.hpp"

#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>

namespace webshell {
namespace {

struct Keys {
    WebKitWebView* view;
    std::string identifier;
};

enum class Action { none, reload, reload_bypass, back, forward, zoom_in, zoom_out, zoom_reset };

Action action_for(guint keyval, GdkModifierType state)
{
    const GdkModifierType mods =
        static_cast<GdkModifierType>(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK));
    const guint key = gdk_keyval_to_lower(keyval);
    const bool ctrl = mods & GDK_CONTROL_MASK;
    const bool shift = mods & GDK_SHIFT_MASK;
    const bool alt = mods & GDK_MOD1_MASK;
    if (key == GDK_KEY_F5 && !ctrl && !alt) return shift ? Action::reload_bypass : Action::reload;
    if (key == GDK_KEY_r && ctrl && !alt) return shift ? Action::reload_bypass : Action::reload;
    if (key == GDK_KEY_Reload) return Action::reload;
    if ((key == GDK_KEY_Left && alt && !ctrl) || key == GDK_KEY_Back) return Action::back;
    if ((key == GDK_KEY_Right && alt && !ctrl) || key == GDK_KEY_Forward) return Action::forward;
    if (ctrl && !alt) {
        switch (key) {
        case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: return Action::zoom_in;
        case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_KP_Subtract: return Action::zoom_out;
        case GDK_KEY_0: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert: return shift ? Action::none : Action::zoom_reset;
        }
    }
    return Action::none;
}

// With a Persian (or any non-Latin) layout active, Ctrl+R still means reload:
// the same key is read in the other layouts too, as browsers do.
Action action_for(const GdkEventKey* event)
{
    const auto state = static_cast<GdkModifierType>(event->state);
    if (const Action action = action_for(event->keyval, state); action != Action::none) return action;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    gint count = 0;
    Action found = Action::none;
    if (gdk_keymap_get_entries_for_keycode(keymap, event->hardware_keycode, &keys, &keyvals, &count)) {
        for (gint i = 0; i < count && found == Action::none; ++i)
            if (keys[i].group != event->group && keys[i].level == 0) found = action_for(keyvals[i], state);
        g_free(keys);
        g_free(keyvals);
    }
    return found;
}

void set_zoom(const Keys& keys, double level)
{
    webkit_web_view_set_zoom_level(keys.view, level);
    store_zoom(keys.identifier, level);
}

bool run(const Keys& keys, Action action)
{
    const double zoom = webkit_web_view_get_zoom_level(keys.view);
    switch (action) {
    case Action::none: return false;
    case Action::reload: reload_page(keys.view, false); break;
    case Action::reload_bypass: reload_page(keys.view, true); break;
    case Action::back: webkit_web_view_go_back(keys.view); break;
    case Action::forward: webkit_web_view_go_forward(keys.view); break;
    case Action::zoom_in: set_zoom(keys, zoom_in(zoom)); break;
    case Action::zoom_out: set_zoom(keys, zoom_out(zoom)); break;
    case Action::zoom_reset: set_zoom(keys, default_zoom); break;
    }
    return true;
}

gboolean on_key(const Keys& keys, GdkEventKey* event) { return run(keys, action_for(event)); }

gboolean on_button(const Keys& keys, GdkEventButton* event)
{
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == 8) return run(keys, Action::back);
    if (event->button == 9) return run(keys, Action::forward);
    return FALSE;
}

gboolean on_scroll(const Keys& keys, GdkEventScroll* event)
{
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (event->direction == GDK_SCROLL_SMOOTH) gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), nullptr, &dy);
    if (dy == 0) return TRUE;
    return run(keys, dy < 0 ? Action::zoom_in : Action::zoom_out);
}

} // namespace

void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier)
{
    auto keys = std::make_shared<const Keys>(Keys{view, std::string(identifier)});
    webkit_web_view_set_zoom_level(view, stored_zoom(identifier));
    glib::connect(window, "key-press-event", [keys](GtkWidget*, GdkEventKey* event) { return on_key(*keys, event); });
    glib::connect(view, "button-press-event",
                  [keys](GtkWidget*, GdkEventButton* event) { return on_button(*keys, event); });
    glib::connect(view, "scroll-event", [keys](GtkWidget*, GdkEventScroll* event) { return on_scroll(*keys, event); });
}

} // namespace webshell
