// The error page on screen and its retries: growing intervals while the page
// cannot be reached, at once when the desktop reports the network back.

#include "gtk/wkg_error_page.hpp"

#include "core/page_retries.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"

#include "webshell/app_context.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace webshell {
namespace {

constexpr const char* recovery_key = "webshell-recovery";

// What one view needs to come back to its page. It is attached to the view, while the timer and
// the network monitor's handler hold bare pointers to it.
struct Recovery {
    WebKitWebView* view = nullptr;
    std::string product_name;
    std::span<const PageWords> words; // the application context's
    std::string background;
    PageRetries retries;
    guint timer = 0;
    GNetworkMonitor* monitor = nullptr;
    gulong monitor_handler = 0;

    // The default monitor is shared by the whole process and can outlive the view, so both
    // callbacks must be gone before the object they point to.
    ~Recovery()
    {
        cancel_timer();
        if (monitor_handler) g_signal_handler_disconnect(monitor, monitor_handler);
    }
    void cancel_timer()
    {
        // 0 means that no timer is set; g_source_remove() would complain about an id that does not
        // exist.
        if (timer) g_source_remove(timer);
        timer = 0;
    }
    // Without an address there is nothing to load, and a running timer is left alone. Otherwise
    // the load ends the wait, so that the timer cannot start a second one.
    void load(const std::optional<std::string>& address)
    {
        if (!address) return;
        cancel_timer();
        webkit_web_view_load_uri(view, address->c_str());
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
    // The document that has just committed is then the error page, not one of the page's own. The
    // retry state may hand back an address to load right away.
    if (recovery->retries.error_page_pending()) {
        recovery->load(recovery->retries.error_page_in());
        return;
    }
    // A document of the page's own is on screen again.
    recovery->cancel_timer();
    recovery->retries.page_back();
}

void on_network_changed(Recovery* recovery, gboolean available)
{
    if (available) recovery->load(recovery->retries.network_back());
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
        if (Recovery* recovery = recovery_of(view)) recovery->retries.error_pages_dropped();
    });
}

void show_error_page(WebKitWebView* view, ErrorPage page)
{
    Recovery* recovery = recovery_of(view);
    // A view that never went through track_recovery() has no state to build the page from.
    if (!recovery) return;
    // A timer from an earlier error page must not run beside the new one.
    recovery->cancel_timer();
    const std::string html = error_page_html(page, recovery->product_name, recovery->background, recovery->words);
    // Copied because `page` is moved away on the next line, while the load below still needs the
    // address.
    const std::string address = page.address;
    const auto delay = recovery->retries.error_page_sent(std::move(page));
    // No base address: the page gets an opaque origin, which no access policy admits.
    webkit_web_view_load_alternate_html(view, html.c_str(), address.c_str(), nullptr);
    if (delay) {
        recovery->timer = g_timeout_add_seconds(*delay, [](gpointer data) {
            auto* recovery = static_cast<Recovery*>(data);
            // This source ends by its return value. Clearing the id first keeps load() from
            // removing it while it runs.
            recovery->timer = 0;
            recovery->load(recovery->retries.retry());
            return G_SOURCE_REMOVE;
        }, recovery);
    }
}

std::string page_address(WebKitWebView* view)
{
    if (Recovery* recovery = recovery_of(view); recovery && recovery->retries.shown())
        return recovery->retries.shown()->address;
    // The view has no address until something has been loaded.
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

bool shows_error_page(WebKitWebView* view)
{
    const Recovery* recovery = recovery_of(view);
    return recovery && recovery->retries.shown();
}

void reload_page(WebKitWebView* view, bool bypass_cache)
{
    // The address comes from the retry state, as it does for the timer; `bypass_cache` plays no
    // part here.
    if (Recovery* recovery = recovery_of(view); recovery && recovery->retries.shown()) {
        recovery->load(recovery->retries.retry());
        return;
    }
    if (bypass_cache)
        webkit_web_view_reload_bypass_cache(view);
    else
        webkit_web_view_reload(view);
}

} // namespace webshell
