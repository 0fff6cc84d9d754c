#include "gtk/wkg_automation.hpp"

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

namespace {

struct Driven {
    const AppContext& app;
    const Views& views;
};

} // namespace

void enable_automation(WebKitWebContext* context, const AppContext& app, const Views& views)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect_data(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*,
                                                                         WebKitAutomationSession* session,
                                                                         gpointer data) {
        const auto& driven = *static_cast<Driven*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, std::string(driven.app.identity.name).c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The session drives the existing window; the shell never opens another.
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
            const Views& views = static_cast<Driven*>(data)->views;
            // The first window's view: popups come and go beside it.
            GtkWindow* first = views.first_window();
            return first ? views.view_in(first) : static_cast<WebKitWebView*>(nullptr);
        }), data);
    }), new Driven{app, views}, [](gpointer data, GClosure*) { delete static_cast<Driven*>(data); }, G_CONNECT_DEFAULT);
}

#else

bool automation_enabled() { return false; }
void enable_automation(WebKitWebContext*, const AppContext&, const Views&) {}

#endif

} // namespace webshell
