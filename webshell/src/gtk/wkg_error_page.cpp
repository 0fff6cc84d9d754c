// The error page on screen and its retries: growing intervals while the page
// cannot be reached, at once when the desktop reports the network back.

#include "gtk/wkg_error_page.hpp"

#include "webshell/app_context.hpp"

#include <gio/gio.h>

#include <optional>

namespace webshell {
namespace {

constexpr const char* recovery_key = "webshell-recovery";

struct Recovery {
    WebKitWebView* view = nullptr;
    std::string product_name;
    std::string background;
    std::optional<ErrorPage> shown;
    // Commits of our own error pages, told apart from the pages' own.
    unsigned pending_error_commits = 0;
    // A retry asked for while an error page is on its way: the engine would drop
    // its load, and that error page would stay without a timer.
    bool retry_once_shown = false;
    unsigned attempts = 0;
    guint timer = 0;
    GNetworkMonitor* monitor = nullptr;
    gulong monitor_handler = 0;

    ~Recovery()
    {
        cancel_timer();
        if (monitor_handler) g_signal_handler_disconnect(monitor, monitor_handler);
    }
    void cancel_timer()
    {
        if (timer) g_source_remove(timer);
        timer = 0;
    }
    void retry_now()
    {
        if (pending_error_commits > 0) {
            retry_once_shown = true;
            return;
        }
        retry_once_shown = false;
        cancel_timer();
        if (shown) webkit_web_view_load_uri(view, shown->address.c_str());
    }
};

Recovery* recovery_of(WebKitWebView* view)
{
    return static_cast<Recovery*>(g_object_get_data(G_OBJECT(view), recovery_key));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    Recovery* recovery = recovery_of(view);
    if (!recovery || event != WEBKIT_LOAD_COMMITTED) return;
    if (recovery->pending_error_commits > 0) {
        if (--recovery->pending_error_commits == 0 && recovery->retry_once_shown) recovery->retry_now();
        return;
    }
    // A document of the page's own is on screen again.
    recovery->retry_once_shown = false;
    recovery->cancel_timer();
    recovery->shown.reset();
    recovery->attempts = 0;
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data)
{
    auto* recovery = static_cast<Recovery*>(data);
    if (!available || !recovery->shown || !retries_by_itself(recovery->shown->kind)) return;
    recovery->attempts = 0;
    recovery->retry_now();
}

} // namespace

void track_recovery(WebKitWebView* view, const AppContext& context, std::string background)
{
    auto* recovery = new Recovery;
    recovery->view = view;
    recovery->product_name = context.identity.name;
    recovery->background = std::move(background);
    recovery->monitor = g_network_monitor_get_default();
    recovery->monitor_handler =
        g_signal_connect(recovery->monitor, "network-changed", G_CALLBACK(on_network_changed), recovery);
    g_object_set_data_full(G_OBJECT(view), recovery_key, recovery,
                           [](gpointer data) { delete static_cast<Recovery*>(data); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    // An error page on its way when the page's process ends never commits.
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
                         if (Recovery* recovery = recovery_of(view)) recovery->pending_error_commits = 0;
                     }),
                     nullptr);
}

void show_error_page(WebKitWebView* view, ErrorPage page)
{
    Recovery* recovery = recovery_of(view);
    if (!recovery) return;
    recovery->cancel_timer();
    const std::string html = error_page_html(page, recovery->product_name, recovery->background);
    // No base address: the page gets an opaque origin, which no access policy admits.
    ++recovery->pending_error_commits;
    webkit_web_view_load_alternate_html(view, html.c_str(), page.address.c_str(), nullptr);
    if (retries_by_itself(page.kind)) {
        recovery->timer = g_timeout_add_seconds(retry_delay_seconds(recovery->attempts++), [](gpointer data) {
            auto* recovery = static_cast<Recovery*>(data);
            recovery->timer = 0;
            recovery->retry_now();
            return G_SOURCE_REMOVE;
        }, recovery);
    }
    recovery->shown = std::move(page);
}

std::string page_address(WebKitWebView* view)
{
    if (Recovery* recovery = recovery_of(view); recovery && recovery->shown) return recovery->shown->address;
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

bool shows_error_page(WebKitWebView* view)
{
    const Recovery* recovery = recovery_of(view);
    return recovery && recovery->shown;
}

void reload_page(WebKitWebView* view, bool bypass_cache)
{
    if (Recovery* recovery = recovery_of(view); recovery && recovery->shown) {
        recovery->retry_now();
        return;
    }
    if (bypass_cache)
        webkit_web_view_reload_bypass_cache(view);
    else
        webkit_web_view_reload(view);
}

} // namespace webshell
