#include "gtk/gtk_single_instance.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace webshell {
namespace {

// This process's registration as the one instance: it ends with the last
// reference, so one is held for the life of the process.
glib::Owned<GtkApplication> own_instance;

} // namespace

// One instance per user and session bus: one window, one cookie store, one
// download slot. A second start asks the first to present its window and
// ends; without a session bus GApplication stays local and each start runs
// on its own, as before.
bool present_running_instance(const std::string& identifier, Views& views)
{
    if (!g_application_id_is_valid(identifier.c_str())) return false;
    auto owned = glib::Owned<GtkApplication>::adopt(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    GtkApplication* application = owned.get();
    if (!g_application_register(G_APPLICATION(application), nullptr, nullptr)) return false;
    if (g_application_get_is_remote(G_APPLICATION(application))) {
        g_application_activate(G_APPLICATION(application));
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        std::fflush(nullptr);
        return true;
    }
    glib::connect(application, "activate", [views = &views](GApplication*) {
        if (GtkWindow* window = views->first_window()) gtk_window_present(window);
    });
    own_instance = std::move(owned);
    return false;
}

} // namespace webshell
