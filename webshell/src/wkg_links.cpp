// Where links lead. A web address that the page opens in a new window goes to
// the user's browser, never into the shell; an address the engine cannot show
// (mailto:, tel: ...) goes to the desktop's handler and the page stays; a popup
// the page opens from script with window features becomes a window of its own
// (wkg_popup_window.cpp). The main window's own navigations stay in it.

#include "wkg_links.hpp"

#include "gtk_app_impl.hpp"

#include <gio/gio.h>

#include <array>
#include <string_view>

namespace webshell {
namespace {

std::string_view scheme_of(const char* uri)
{
    const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
    // g_uri_peek_scheme hands back an interned, lower-case string.
    return scheme ? std::string_view(scheme) : std::string_view();
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!new_window && engine_shows(uri)) return FALSE;
    if (new_window && !is_web_address(uri) && engine_shows(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    open_outside(uri, webkit_navigation_action_is_user_gesture(action));
    return TRUE;
}

} // namespace

void open_outside(const char* uri, bool user_gesture)
{
    // Only on the user's word: a page must not start programs on its own.
    if (!uri || !user_gesture) return;
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

bool is_web_address(const char* uri)
{
    const auto scheme = scheme_of(uri);
    return scheme == "http" || scheme == "https";
}

bool engine_shows(const char* uri)
{
    constexpr std::array<std::string_view, 7> shown{"http", "https", "about", "data", "blob", "file", asset_scheme};
    const auto scheme = scheme_of(uri);
    if (scheme.empty()) return true;
    for (const auto name : shown)
        if (scheme == name) return true;
    return false;
}

void route_links(App::Impl& impl, WebKitWebView* view)
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
        return open_popup(*static_cast<App::Impl*>(data), view, action);
    }), &impl);
}

} // namespace webshell
