/*
 * Tracks windows by label and views by pointer, each view with a shared flag that tells callers
 * whether their document is still shown. A committed load clears the old flag and installs a new
 * one, so holders of the old pointer keep reading false.
 */
#include "gtk/wkg_views.hpp"

#include "glib/glib_signal.hpp"

namespace webshell {

const ViewEntry* Views::entry(WebKitWebView* view) const
{
    auto found = views_.find(view);
    return found == views_.end() ? nullptr : &found->second;
}

void Views::add(WebKitWebView* view, ViewEntry entry)
{
    views_.emplace(view, std::move(entry));
    glib::connect(view, "load-changed", [this](WebKitWebView* view, WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_COMMITTED) return;
        auto found = views_.find(view);
        // The handler stays connected after forget, which drops the entry.
        if (found == views_.end()) return;
        // Calls of the page that was shown until now lose their caller.
        found->second.document->store(false);
        found->second.document = std::make_shared<std::atomic<bool>>(true);
    });
}

void Views::forget(WebKitWebView* view)
{
    // Runs while the entry still exists, so the callback can look it up.
    forgetting_(view);
    if (auto entry = views_.find(view); entry != views_.end()) entry->second.document->store(false);
    views_.erase(view);
}

WebKitWebView* Views::view_in(GtkWindow* window) const
{
    for (const auto& [view, entry] : views_)
        if (entry.window == window) return view;
    return nullptr;
}

void Views::remove_window(std::string_view label)
{
    if (auto found = windows_.find(label); found != windows_.end()) windows_.erase(found);
}

} // namespace webshell
