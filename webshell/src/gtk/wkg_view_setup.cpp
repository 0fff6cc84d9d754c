/*
 * Gives a new view the behaviour shared by main windows and popups. set_up_view connects the
 * handlers for navigation, links, dialogs and permissions, then places the view in its window; a
 * popup opened from it comes back through open_popup to the same function.
 */
#include "gtk/wkg_view_setup.hpp"

#include "glib/glib_signal.hpp"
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
gboolean refuse_call_scheme_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       std::string_view call_scheme)
{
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

// The create handler keeps a pointer to setup, which must therefore outlive the view.
void set_up_view(const ViewSetup& setup, GtkWindow* window, WebKitWebView* view, std::string background)
{
    if (setup.paint_in_software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The scheme is copied into the handler. FALSE lets other decide-policy handlers see the
    // navigation; TRUE stops at this one.
    glib::connect(view, "decide-policy",
                  [call_scheme = std::string(setup.context.page_names.call_scheme)](
                      WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
                      return refuse_call_scheme_navigation(decision, type, call_scheme);
                  });
    track_recovery(view, setup.context, std::move(background));
    show_load_errors(view);
    recover_from_crashes(view);
    route_links(setup.links, view);
    glib::connect(view, "create", [setup = &setup](WebKitWebView* view, WebKitNavigationAction* action) {
        return open_popup(*setup, view, action);
    });
    title_page_dialogs(view, setup.context.identity.name);
    ask_before_permissions(view, setup.permissions);
    offer_undo_and_redo(view, dialog_words_of(setup.context));
    // The window receives the widget show_link_targets returns for the view, not the view
    // directly.
    gtk_container_add(GTK_CONTAINER(window), show_link_targets(view));
    bind_browser_keys(window, view, setup.context.identity.identifier);
}

} // namespace webshell
