#include "gtk/gtk_single_instance.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace webshell {
namespace {

// This process's registration as the one instance: it ends with the last
// reference, so one is held for the life of the process.
GtkApplication* own_instance = nullptr;

} // namespace

// One instance per user and session bus: one window, one cookie store, one
// download slot. A second start asks the first to present its window and
// ends; without a session bus GApplication stays local and each start runs
// on its own, as before.
bool present_running_instance(const std::string& identifier, Views& views)
{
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
        if (GtkWindow* window = static_cast<Views*>(data)->first_window()) gtk_window_present(window);
    }), &views);
    own_instance = application;
    return false;
}

} // namespace webshell
