#include "gtk_app_impl.hpp"

namespace webshell {

#ifdef WEBSHELL_AUTOMATION

// Only a run with the inspector server can be driven; without it the build
// behaves as a release build does (the engine answers leave-page questions
// itself for a driven view), so tests can watch that behaviour too.
bool automation_enabled()
{
    static const bool driven = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    return driven;
}

void enable_automation(App::Impl& impl, WebKitWebContext* context)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                  gpointer data) {
        auto& impl = *static_cast<App::Impl*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, std::string(impl.context->identity.name).c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The session drives the existing window; the shell never opens another.
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
            auto& impl = *static_cast<App::Impl*>(data);
            // The first window's view: popups come and go beside it.
            for (const auto& [view, entry] : impl.views)
                if (!impl.windows.empty() && entry.window == impl.windows.begin()->second) return view;
            return static_cast<WebKitWebView*>(nullptr);
        }), &impl);
    }), &impl);
}

#else

bool automation_enabled() { return false; }
void enable_automation(App::Impl&, WebKitWebContext*) {}

#endif

} // namespace webshell
