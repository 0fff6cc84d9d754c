#include "gtk_app_impl.hpp"

#include <cstdio>

namespace webshell {

// One instance per user and session bus: one window, one cookie store, one
// download slot. A second start asks the first to present its window and
// ends; without a session bus GApplication stays local and each start runs
// on its own, as before.
bool present_running_instance(App::Impl& impl)
{
    const std::string identifier(impl.context->identity.identifier);
    if (!g_application_id_is_valid(identifier.c_str())) return false;
    GtkApplication* application = gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    if (!g_application_register(G_APPLICATION(application), nullptr, nullptr)) {
        g_object_unref(application);
        return false;
    }
    if (g_application_get_is_remote(G_APPLICATION(application))) {
        g_application_activate(G_APPLICATION(application));
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        std::fflush(nullptr);
        return true;
    }
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
        auto& impl = *static_cast<App::Impl*>(data);
        if (!impl.windows.empty()) gtk_window_present(impl.windows.begin()->second);
    }), &impl);
    impl.application = application; // lives as long as the process
    return false;
}

} // namespace webshell
