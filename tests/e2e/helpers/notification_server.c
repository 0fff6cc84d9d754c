// A stand-in for the desktop's notification service on a private session bus:
// owns org.freedesktop.Notifications and writes each Notify call to stdout as
// one line "app_name<TAB>summary<TAB>body", then answers with a new id.
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

static const char introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

static guint32 last_id = 0;

static void on_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    (void)connection, (void)sender, (void)path, (void)interface, (void)data;
    if (g_str_equal(method, "GetCapabilities")) {
        const char* capabilities[] = {"body", "actions", NULL};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (g_str_equal(method, "GetServerInformation")) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2"));
    } else if (g_str_equal(method, "Notify")) {
        const char *app_name, *summary, *body;
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, NULL, NULL, &summary, &body, NULL, NULL, NULL);
        printf("%s\t%s\t%s\n", app_name, summary, body);
        fflush(stdout);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++last_id));
    } else {
        g_dbus_method_invocation_return_value(invocation, NULL);
    }
}

static void on_bus(GDBusConnection* connection, const char* name, gpointer data)
{
    (void)name;
    static const GDBusInterfaceVTable table = {on_call, NULL, NULL, {0}};
    GDBusNodeInfo* node = data;
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &table, NULL,
                                      NULL, NULL);
}

// The name is owned only once the object is there: "ready" on stderr says so.
static void on_name(GDBusConnection* connection, const char* name, gpointer data)
{
    (void)connection, (void)name, (void)data;
    fprintf(stderr, "ready\n");
}

static void on_name_lost(GDBusConnection* connection, const char* name, gpointer data)
{
    (void)connection, (void)data;
    fprintf(stderr, "cannot own %s\n", name);
    exit(1);
}

int main(void)
{
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                   on_name_lost, node, NULL);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
