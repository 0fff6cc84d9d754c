#include "gtk/wkg_web_context.hpp"

#include "core/callback_guard.hpp"
#include "posix/sandbox_leftovers.hpp"
#include "gtk/wkg_asset_scheme.hpp"
#include "gtk/wkg_automation.hpp"
#include "gtk/wkg_cookie_store.hpp"
#include "gtk/wkg_downloads.hpp"
#include "gtk/wkg_spelling.hpp"

namespace webshell {

WebKitWebContext* create_web_context(CallChannel& calls, Views& views)
{
    WebKitWebContext* context = webkit_web_context_new();
    // Must be on before the first web process starts.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    remove_own_sandbox_leftovers(g_get_user_runtime_dir());
    keep_cookies(context, calls.context);
    guard_downloads(context, calls.context, views);
    check_spelling(context);

    const std::string asset_scheme(calls.context.page_names.asset_scheme);
    const std::string call_scheme(calls.context.page_names.call_scheme);
    webkit_web_context_register_uri_scheme(
        context, asset_scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            guard_callback("asset request", [&] { serve_asset(request, static_cast<CallChannel*>(data)->context); });
        },
        &calls, nullptr);
    webkit_web_context_register_uri_scheme(
        context, call_scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            guard_callback("call", [&] { serve_call(request, *static_cast<CallChannel*>(data)); });
        },
        &calls, nullptr);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Display isolated: remote pages cannot load or frame the embedded assets.
    // (As "local", the engine would treat the assets' origin like file: and drop
    // a page's messages to its own origin.)
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, asset_scheme.c_str());
    // Secure only: an https page may fetch it; as local it would be refused.
    webkit_security_manager_register_uri_scheme_as_secure(security, call_scheme.c_str());

    if (automation_enabled()) enable_automation(context, calls.context, views);
    return context;
}

} // namespace webshell
