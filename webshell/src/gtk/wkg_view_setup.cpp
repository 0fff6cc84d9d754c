#include "gtk/wkg_view_setup.hpp"

#include "gtk/gtk_keys.hpp"
#include "gtk/wkg_crash_recovery.hpp"
#include "gtk/wkg_edit_menu.hpp"
#include "gtk/wkg_error_page.hpp"
#include "gtk/wkg_link_preview.hpp"
#include "gtk/wkg_load_errors.hpp"
#include "gtk/wkg_page_dialogs.hpp"
#include "gtk/wkg_popup_window.hpp"

#include "webshell/app_context.hpp"

namespace webshell {
namespace {

// Navigations into the call scheme would turn a call into a page.
gboolean refuse_call_scheme_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data)
{
    const std::string_view call_scheme = static_cast<const PageNames*>(data)->call_scheme;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::size_t length = call_scheme.size();
    if (!uri || g_ascii_strncasecmp(uri, call_scheme.data(), length) != 0 || uri[length] != ':') return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

} // namespace

void set_up_view(const ViewSetup& setup, GtkWindow* window, WebKitWebView* view, std::string background)
{
    if (setup.paint_in_software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "decide-policy", G_CALLBACK(refuse_call_scheme_navigation),
                     const_cast<PageNames*>(&setup.context.page_names));
    track_recovery(view, setup.context, std::move(background));
    show_load_errors(view);
    recover_from_crashes(view);
    route_links(setup.links, view);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
        return open_popup(*static_cast<const ViewSetup*>(data), view, action);
    }), const_cast<ViewSetup*>(&setup));
    title_page_dialogs(view, setup.context.identity.name);
    ask_before_permissions(view, setup.permissions);
    offer_undo_and_redo(view);
    gtk_container_add(GTK_CONTAINER(window), show_link_targets(view));
    bind_browser_keys(window, view, setup.context.identity.identifier);
}

} // namespace webshell
