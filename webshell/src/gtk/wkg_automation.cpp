#include "gtk/wkg_automation.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_owned.hpp"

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

void enable_automation(WebKitWebContext* context, const AppContext& app, const Views& views)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    glib::connect(context, "automation-started",
                  [app = &app, views = &views](WebKitWebContext*, WebKitAutomationSession* session) {
                      const auto info = glib::Owned<WebKitApplicationInfo>::adopt(webkit_application_info_new());
                      webkit_application_info_set_name(info.get(), std::string(app->identity.name).c_str());
                      webkit_automation_session_set_application_info(session, info.get());
                      // The session drives the existing window; the shell never opens another.
                      glib::connect(session, "create-web-view", [views](WebKitAutomationSession*) {
                          // The first window's view: popups come and go beside it.
                          GtkWindow* first = views->first_window();
                          return first ? views->view_in(first) : static_cast<WebKitWebView*>(nullptr);
                      });
                  });
}

#else

bool automation_enabled() { return false; }
void enable_automation(WebKitWebContext*, const AppContext&, const Views&) {}

#endif

} // namespace webshell
