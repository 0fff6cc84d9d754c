// The browser keys and mouse buttons: reload, back and forward, and zoom kept
// by origin across runs. The page has them first, as in a browser, and they
// act only when it did not take them: the engine hands back each key press and
// wheel turn that the page did not handle, except the arrow keys (it never
// hands those back) and wheel turns it scrolled with. For Alt+arrow and
// Ctrl+wheel a script of our own, in a world of its own that the page cannot
// reach, looks after the page's listeners and tells us.

#include "gtk/gtk_keys.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"
#include "gtk/wkg_owned.hpp"
#include "core/download_origin.hpp"
#include "core/zoom_levels.hpp"
#include "posix/zoom_store.hpp"

#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace webshell {
namespace {

constexpr const char* keys_key = "webshell-keys";
constexpr const char* script_world = "webshell-browser-keys";
constexpr const char* message_name = "browserKeys";

// Listeners on the window in the bubbling phase, added while the event is under
// way, run after every listener of the page. Ctrl+wheel is turned down here so
// that the engine does not scroll with it: a browser zooms instead.
constexpr const char* page_script = R"js((() => {
  const post = (message) => window.webkit.messageHandlers.browserKeys.postMessage(message);
  const unlessTaken = (type, wanted, act) => addEventListener(type, (event) => {
    if (!event.isTrusted || !wanted(event)) return;
    addEventListener(type, (last) => { if (last === event && !event.defaultPrevented) act(event); },
                     { once: true, passive: false });
  }, { capture: true, passive: false });
  unlessTaken('keydown',
              (e) => e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight'),
              (e) => post(e.key === 'ArrowLeft' ? 'back' : 'forward'));
  // wheelDeltaY is 120 a notch, the opposite way to the toolkit's deltas.
  unlessTaken('wheel', (e) => e.ctrlKey, (e) => { e.preventDefault(); post(-e.wheelDeltaY / 120); });
})();)js";

// Long enough for a run of steps to settle, short enough that little is lost in a crash.
constexpr guint save_delay_ms = 500;

struct Keys {
    WebKitWebView* view;
    std::string identifier;
    // Whose level the view shows; empty on the error page and pages without an origin.
    std::string origin;
    WheelZoom wheel;
    guint save_timer = 0;

    ~Keys();
    void save_now()
    {
        if (!save_timer) return;
        g_source_remove(save_timer);
        save_timer = 0;
        store_zoom(identifier, origin, webkit_web_view_get_zoom_level(view));
    }
};

// Every window's, main ones and popups alike.
std::vector<Keys*> all_keys;
// The view that last had a key or the wheel: the one whose page the script's
// messages come from, as they answer those events.
Keys* last_input = nullptr;

Keys::~Keys()
{
    if (save_timer) g_source_remove(save_timer);
    if (last_input == this) last_input = nullptr;
    std::erase(all_keys, this);
}

bool same_origin_views(const Keys& a, const Keys& b)
{
    return &a != &b && !a.origin.empty() && a.origin == b.origin && a.identifier == b.identifier;
}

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

// Whether the active layout writes a character of the US keyboard with the key.
bool gives_ascii(guint keyval)
{
    const gunichar c = gdk_keyval_to_unicode(keyval);
    return c > 0x20 && c < 0x7f;
}

// With a Persian (or any non-Latin) layout active, Ctrl+R still means reload:
// a key that writes no Latin character is read in the other layouts too, as
// browsers do. One that does keeps its own meaning: with Dvorak, the key that
// is "r" on a US keyboard writes "p", and Ctrl with it is not a reload.
Action action_for(const GdkEventKey* event)
{
    const auto state = static_cast<GdkModifierType>(event->state);
    if (const Action action = action_for(event->keyval, state); action != Action::none) return action;
    if (gives_ascii(event->keyval)) return Action::none;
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

void set_zoom(Keys& keys, double level)
{
    webkit_web_view_set_zoom_level(keys.view, level);
    if (keys.origin.empty()) return;
    // As in a browser's tabs: the other views of the origin follow.
    for (Keys* other : all_keys)
        if (same_origin_views(*other, keys))
            webkit_web_view_set_zoom_level(other->view, level);
    // Kept once the level has settled, not at every step of a run of them.
    if (keys.save_timer) g_source_remove(keys.save_timer);
    keys.save_timer = g_timeout_add(save_delay_ms, [](gpointer data) {
        auto* keys = static_cast<Keys*>(data);
        keys->save_timer = 0;
        store_zoom(keys->identifier, keys->origin, webkit_web_view_get_zoom_level(keys->view));
        return G_SOURCE_REMOVE;
    }, &keys);
}

bool run(Keys& keys, Action action)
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

bool is_alt_arrow(const GdkEventKey* event)
{
    return (event->state & GDK_MOD1_MASK) && (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_Right);
}

gboolean on_key(Keys& keys, GdkEventKey* event)
{
    // Those are the page script's: should the engine ever hand them back, they would act twice.
    if (is_alt_arrow(event)) return FALSE;
    return run(keys, action_for(event));
}

gboolean note_input(Keys* keys, GdkEvent* event)
{
    if (event->type == GDK_KEY_PRESS || event->type == GDK_SCROLL) last_input = keys;
    return FALSE;
}

void zoom_by_wheel(Keys& keys, double delta)
{
    if (const int step = keys.wheel.step(delta); step != 0) run(keys, step < 0 ? Action::zoom_in : Action::zoom_out);
}

void on_page_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result)
{
    if (!last_input || webkit_web_view_get_user_content_manager(last_input->view) != manager) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_number(value)) {
        // A notch or a coalesced few; anything else is not a turn of the wheel.
        if (const double notches = jsc_value_to_double(value); std::isfinite(notches) && std::abs(notches) < 1000)
            zoom_by_wheel(*last_input, notches);
        return;
    }
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string_view message(text);
    if (message == "back") run(*last_input, Action::back);
    else if (message == "forward") run(*last_input, Action::forward);
    g_free(text);
}

// Once for each set of user content, which a popup shares with its opener.
void add_page_script(WebKitWebView* view)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, message_name, script_world)) return;
    glib::connect(manager, (std::string("script-message-received::") + message_name).c_str(), &on_page_message);
    const auto script = glib::Owned<WebKitUserScript>::adopt(webkit_user_script_new_for_world(
        page_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script_world,
        nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

// Before the page: the engine gives the page buttons 8 and 9 as button 0, the
// main one, so no page could tell them apart to keep them.
gboolean on_button(Keys& keys, GdkEventButton* event)
{
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == 8) return run(keys, Action::back);
    if (event->button == 9) return run(keys, Action::forward);
    return FALSE;
}

// A turn the engine hands back: no document of ours took it (one without the
// page script, or one that could not scroll where the script did not run).
gboolean on_scroll(Keys& keys, GdkEventScroll* event)
{
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (event->direction == GDK_SCROLL_SMOOTH) gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), nullptr, &dy);
    zoom_by_wheel(keys, dy);
    return TRUE;
}

// Another view's of the origin, which may not have been kept yet, or the kept one.
double level_for(const Keys& keys)
{
    if (keys.origin.empty()) return default_zoom;
    for (const Keys* other : all_keys)
        if (same_origin_views(*other, keys))
            return webkit_web_view_get_zoom_level(other->view);
    return stored_zoom(keys.identifier, keys.origin);
}

// Each document shows the level of its origin; the error page, whose address
// is the failed page's, shows its own at the default.
void on_load_changed(Keys& keys, WebKitWebView* view, WebKitLoadEvent event)
{
    if (event != WEBKIT_LOAD_COMMITTED) return;
    keys.save_now();
    const char* uri = webkit_web_view_get_uri(view);
    keys.origin = shows_error_page(view) || !uri ? std::string() : origin_of_address(uri);
    keys.wheel.reset();
    webkit_web_view_set_zoom_level(view, level_for(keys));
}

} // namespace

void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier)
{
    // The window's: the handlers below go with it and its view.
    Keys* keys = glib::attach(window, keys_key, std::make_unique<Keys>());
    keys->view = view;
    keys->identifier = identifier;
    all_keys.push_back(keys);
    // After the window's own handler, which gives the key to the page first.
    glib::connect_after(window, "key-press-event", [keys](GtkWidget*, GdkEventKey* event) { return on_key(*keys, event); });
    glib::connect(view, "button-press-event", [keys](GtkWidget*, GdkEventButton* event) { return on_button(*keys, event); });
    glib::connect_after(view, "scroll-event", [keys](GtkWidget*, GdkEventScroll* event) { return on_scroll(*keys, event); });
    glib::connect(view, "event", [keys](GtkWidget*, GdkEvent* event) { return note_input(keys, event); });
    add_page_script(view);
    glib::connect(view, "load-changed",
                  [keys](WebKitWebView* view, WebKitLoadEvent event) { on_load_changed(*keys, view, event); });
    // Levels still waiting to be kept are kept when a window goes: the program
    // may be ending, and it does not close its popups first.
    glib::connect(window, "destroy", [](GtkWidget*) {
        for (Keys* each : all_keys) each->save_now();
    });
}

void adopt_earlier_zoom(std::string_view identifier, std::string_view start_address)
{
    static bool adopted = false;
    if (const std::string origin = origin_of_address(start_address); !origin.empty() && !std::exchange(adopted, true))
        adopt_single_zoom(identifier, origin);
}

} // namespace webshell
