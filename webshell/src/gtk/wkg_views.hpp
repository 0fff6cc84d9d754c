#pragma once
// The application's windows and web views: the window and labels each view
// belongs to, and whether the document that made a call is still shown.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {

// Whether the document that made a call is still shown: cleared when its
// window closes or its view commits another page.
using DocumentLife = std::shared_ptr<std::atomic<bool>>;
inline bool still_shown(const DocumentLife& document) { return document && document->load(); }

struct ViewEntry {
    std::string window_label;
    std::string webview_label;
    GtkWindow* window;
    DocumentLife document = std::make_shared<std::atomic<bool>>(true);
};

// Loop thread only.
class Views {
public:
    // `forgetting` runs first for each view that goes.
    explicit Views(std::function<void(WebKitWebView*)> forgetting) : forgetting_(std::move(forgetting)) {}
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;

    const ViewEntry* entry(WebKitWebView* view) const;
    // From here on each page the view commits is a new document.
    void add(WebKitWebView* view, ViewEntry entry);
    // A view whose window is going: no more calls, events or documents of it.
    void forget(WebKitWebView* view);
    WebKitWebView* view_in(GtkWindow* window) const;

    // The application's own windows by label; a page's popups are not among them.
    bool has_window(std::string_view label) const { return windows_.contains(label); }
    void add_window(std::string label, GtkWindow* window) { windows_.emplace(std::move(label), window); }
    void remove_window(std::string_view label);
    // The first by label, or null when none is left.
    GtkWindow* first_window() const { return windows_.empty() ? nullptr : windows_.begin()->second; }

private:
    std::function<void(WebKitWebView*)> forgetting_;
    std::map<std::string, GtkWindow*, std::less<>> windows_;
    std::map<WebKitWebView*, ViewEntry> views_;
};

} // namespace webshell
