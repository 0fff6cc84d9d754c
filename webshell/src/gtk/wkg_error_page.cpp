// The error page on screen and its retries: growing intervals while the page
// cannot be reached, at once when the desktop reports the network back.

#include "gtk/wkg_error_page.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"

#include "webshell/app_context.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace webshell {
namespace {

constexpr const char* recovery_key = "webshell-recovery";

struct Recovery {
    WebKitWebView* view = nullptr;
    std::string product_name;
    std::span<const PageWords> words; // the application context's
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
    return glib::attached<Recovery>(view, recovery_key);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event)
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

void on_network_changed(Recovery* recovery, gboolean available)
{
    if (!available || !recovery->shown || !retries_by_itself(recovery->shown->kind)) return;
    recovery->attempts = 0;
    recovery->retry_now();
}

} // namespace

void track_recovery(WebKitWebView* view, const AppContext& context, std::string background)
{
    Recovery* recovery = glib::attach(view, recovery_key, std::make_unique<Recovery>());
    recovery->view = view;
    recovery->product_name = context.identity.name;
    recovery->words = context.page_words;
    recovery->background = std::move(background);
    recovery->monitor = g_network_monitor_get_default();
    recovery->monitor_handler =
        glib::connect(recovery->monitor, "network-changed",
                      [recovery](GNetworkMonitor*, gboolean available) { on_network_changed(recovery, available); });
    glib::connect(view, "load-changed", &on_load_changed);
    // An error page on its way when the page's process ends never commits.
    glib::connect(view, "web-process-terminated", [](WebKitWebView* view, WebKitWebProcessTerminationReason) {
        if (Recovery* recovery = recovery_of(view)) recovery->pending_error_commits = 0;
    });
}

void show_error_page(WebKitWebView* view, ErrorPage page)
{
    Recovery* recovery = recovery_of(view);
    if (!recovery) return;
    recovery->cancel_timer();
    const std::string html = error_page_html(page, recovery->product_name, recovery->background, recovery->words);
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
