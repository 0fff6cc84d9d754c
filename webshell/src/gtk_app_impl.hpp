#pragma once
// State of the running application, shared by the GTK and WebKit pieces.

#include "webshell/app.hpp"
#include "webshell/builder.hpp"

#include "glib_main_queue.hpp"
#include "wkg_body_reader.hpp"
#include "wkg_pending_call.hpp"
#include "serial_worker.hpp"
#include "wkg_event_streams.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace webshell {

inline constexpr const char* asset_scheme = "kelva-app";
inline constexpr const char* call_scheme = "kelva-ipc";
inline constexpr std::string_view asset_origin = "kelva-app://localhost";

// Bytes that the bodies of calls may hold at once, beyond the oldest one.
inline constexpr std::size_t call_bodies_held_at_once = 64u * 1024u * 1024u;

struct ViewEntry {
    std::string window_label;
    std::string webview_label;
    GtkWindow* window;
    DocumentLife document = std::make_shared<std::atomic<bool>>(true);
};

struct App::Impl {
    const AppContext* context = nullptr;
    CommandDispatch dispatch;
    Base64Arguments base64_arguments;
    std::string base64_skipped; // the white space the application's Base64 decoder skips
    std::vector<std::string> native_event_prefixes;
    App* app = nullptr;
    ManagedState state;
    WebKitWebContext* web_context = nullptr;
    GMainLoop* loop = nullptr;
    std::map<std::string, GtkWindow*, std::less<>> windows;
    std::map<WebKitWebView*, ViewEntry> views;
    EventStreams streams;
    MainQueue main_queue;
    BodyReads body_reads{main_queue, call_bodies_held_at_once};
    SerialWorker worker;
    std::atomic<bool> loop_running{false};
    int exit_code = 0;
    bool save_dialog_open = false;
    GtkApplication* application = nullptr;
    std::optional<std::string> setup_error;

    const ViewEntry* view_entry(WebKitWebView* view) const
    {
        auto found = views.find(view);
        return found == views.end() ? nullptr : &found->second;
    }
    void quit(int code);
    // A view whose window is going: no more calls, events or documents of it.
    void forget_view(WebKitWebView* view);
};

// wkg_web_context.cpp
WebKitWebContext* create_web_context(App::Impl& impl);
// wkg_cookie_store.cpp
void keep_cookies(WebKitWebContext* context, const AppContext& app);
// wkg_downloads.cpp
void guard_downloads(WebKitWebContext* context, App::Impl& impl);
// wkg_window_geometry.cpp
void keep_window_geometry(WebKitUserContentManager* manager);
// wkg_window_closing.cpp
void ask_page_before_closing(GtkWindow* window, WebKitWebView* view);
// gtk_single_instance.cpp
bool present_running_instance(App::Impl& impl);
// gtk_scrollbars.cpp: before the first web view is made.
void use_classic_scrollbars();
// wkg_asset_scheme.cpp
void serve_asset(WebKitURISchemeRequest* request, const AppContext& context);
// wkg_call_channel.cpp
void serve_call(WebKitURISchemeRequest* request, App::Impl& impl);
// Marks the calls of a page as orphaned when the view commits the next one.
void track_documents(App::Impl& impl, WebKitWebView* view);
// wkg_automation.cpp
bool automation_enabled();
void enable_automation(App::Impl& impl, WebKitWebContext* context);
#ifdef KELVA_BENCH_STAMPS
// gtk_bench_stamps.cpp
void start_bench_stamps();
void stamp_loads(WebKitWebView* view);
#endif

} // namespace webshell
