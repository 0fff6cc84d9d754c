// Where links lead. A web address that the page opens in a new window goes to
// the user's browser, never into the shell; an address the engine cannot show
// (mailto:, tel: ...) goes to the desktop's handler and the page stays, after
// the user's word where the page is not one the policy admits; a popup the
// page opens from script with window features becomes a window of its own
// (wkg_popup_window.cpp). The main window's own navigations stay in it.

#include "gtk/wkg_links.hpp"

#include "core/link_schemes.hpp"
#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"
#include "gtk/wkg_page_dialogs.hpp"

#include "webshell/app_context.hpp"
#include "webshell/launch_environment.hpp"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {
namespace {

// The program starts with the user's environment, without the rendering
// settings the shell gave the engine.
void launch(GAppInfo* program, const char* uri)
{
    const auto launch = glib::Owned<GAppLaunchContext>::adopt(g_app_launch_context_new());
    for (const auto& name : added_engine_environment()) g_app_launch_context_unsetenv(launch.get(), name.c_str());
    GList uris{const_cast<char*>(uri), nullptr, nullptr};
    g_app_info_launch_uris(program, &uris, launch.get(), nullptr);
}

// By the origin of the frame whose link the user clicked, in the window of `view`.
bool clicked_in_admitted_page(LinkRouting& routing, WebKitWebView* view, const char* uri)
{
    const auto origin = routing.clicks.take(uri);
    const ViewEntry* entry = routing.views.entry(view);
    return origin && entry &&
           admits_page(routing.context.policy, routing.context.page_names.asset_origin(),
                       Caller{entry->window_label, *origin});
}

gboolean on_decide_policy(LinkRouting& routing, WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type)
{
    const std::string_view asset_scheme = routing.asset_scheme;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri) uri = "";
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!new_window && engine_shows(uri, asset_scheme)) return FALSE;
    if (new_window && !is_web_address(uri) && engine_shows(uri, asset_scheme)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    open_outside(routing, view, uri, webkit_navigation_action_is_user_gesture(action));
    return TRUE;
}

// The menu's "Open Link in New Window" would make a window with no user
// gesture and no features: it becomes an item that hands the link to the
// user's browser, which the click on the menu entitles.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit)
{
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    if (!link || !is_web_address(link)) return FALSE;
    GList* items = webkit_context_menu_get_items(menu);
    for (guint position = 0; items; items = items->next, ++position) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(items->data);
        if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW)
            continue;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const std::string label = gtk_action_get_label(webkit_context_menu_item_get_action(item));
        G_GNUC_END_IGNORE_DEPRECATIONS
        const auto action =
            glib::Owned<GSimpleAction>::adopt(g_simple_action_new("open-link-outside", G_VARIANT_TYPE_STRING));
        glib::connect(action.get(), "activate", [](GSimpleAction*, GVariant* uri) {
            open_in_browser(g_variant_get_string(uri, nullptr), true);
        });
        webkit_context_menu_remove(menu, item);
        webkit_context_menu_insert(menu,
                                   webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label.c_str(),
                                                                             g_variant_new_string(link)),
                                   static_cast<gint>(position));
        break;
    }
    return FALSE;
}

} // namespace

void open_outside(LinkRouting& routing, WebKitWebView* view, const char* uri, bool user_gesture)
{
    // Only on the user's word: a page must not start programs on its own.
    if (!uri || !user_gesture) return;
    if (is_web_address(uri)) return open_in_browser(uri, user_gesture);
    const char* scheme = g_uri_peek_scheme(uri);
    // The program the question names is the one that starts.
    auto program = glib::Owned<GAppInfo>::adopt(scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr);
    if (!program) return;
    if (clicked_in_admitted_page(routing, view, uri)) {
        launch(program.get(), uri);
    } else if (!routing.asking) {
        routing.asking = true;
        const char* name = g_app_info_get_display_name(program.get());
        ask_to_open_outside(view, routing.context, name, uri,
                            [&routing, kept = std::make_shared<glib::Owned<GAppInfo>>(std::move(program)),
                             address = std::string(uri)](bool open) {
                                routing.asking = false;
                                if (open) launch(kept->get(), address.c_str());
                            });
    }
}

void open_in_browser(const char* uri, bool user_gesture)
{
    if (!uri || !user_gesture || !is_web_address(uri)) return;
    if (const auto browser = glib::Owned<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(g_uri_peek_scheme(uri))))
        launch(browser.get(), uri);
}

void route_links(LinkRouting& routing, WebKitWebView* view)
{
    glib::connect(view, "decide-policy",
                  [routing = &routing](WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
                      return on_decide_policy(*routing, view, decision, type);
                  });
    glib::connect(view, "context-menu", &on_context_menu);
}

} // namespace webshell
