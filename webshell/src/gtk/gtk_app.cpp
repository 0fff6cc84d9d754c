/*
 * Builder::run prepares GTK, builds one App around a heap-allocated Impl, runs the main loop until
 * quit() settles an exit code, then closes the windows and returns that code or an error. The
 * set-up step runs from an idle source once the loop turns, and gets the App on which it can call
 * create_window, which builds a view, registers it and starts its load. App::emit and App::exit
 * hand work from other threads to main_queue, whose tasks reach the Impl on the loop thread.
 * Signal handlers and tasks hold the Impl's plain address, so it has to outlive them.
 */
#include "webshell/app.hpp"
#include "webshell/builder.hpp"

#include "core/callback_guard.hpp"
#include "core/main_queue.hpp"
#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"
#include "gtk/gtk_background.hpp"
#include "gtk/gtk_keys.hpp"
#include "gtk/gtk_scrollbars.hpp"
#include "gtk/gtk_single_instance.hpp"
#include "gtk/gtk_software_rendering.hpp"
#include "gtk/gtk_window_icons.hpp"
#include "core/page_api_source.hpp"
#include "posix/render_node.hpp"
#include "posix/sandbox_leftovers.hpp"
#include "gtk/wkg_automation.hpp"
#include "gtk/wkg_call_channel.hpp"
#include "gtk/wkg_link_clicks.hpp"
#include "gtk/wkg_links.hpp"
#include "gtk/wkg_owned.hpp"
#include "gtk/wkg_page_dialogs.hpp"
#include "gtk/wkg_permissions.hpp"
#include "gtk/wkg_view_setup.hpp"
#include "gtk/wkg_views.hpp"
#include "gtk/wkg_web_context.hpp"
#include "gtk/wkg_window_closing.hpp"
#include "gtk/wkg_window_geometry.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>
#include <string>

namespace webshell {

struct App::Impl {
    explicit Impl(const AppContext& context) : context(context) {}

    const AppContext& context;
    // Outlives the state: what the application keeps there (a thread that
    // may still ask for the exit) goes while exit() still works.
    MainQueue main_queue;
    ManagedState state;
    // The lambda captures only this, so calls, which is declared and constructed later, is looked
    // up when a view is forgotten and not before.
    Views views{[this](WebKitWebView* view) { calls.streams.forget_view(view); }};
    CallChannel calls{context, views, main_queue};
    LinkRouting links{context, views, std::string(context.page_names.asset_scheme), {}, false};
    PermissionAnswers permissions{context, views};
    ViewSetup view_setup{context, links, permissions, false};
    LoadObserver load_finished;
    glib::Owned<WebKitWebContext> web_context;
    glib::Owned<GMainLoop> loop = glib::Owned<GMainLoop>::adopt(g_main_loop_new(nullptr, FALSE));
    // True only while run() is inside the loop; the destroy handler reads it to tell the last
    // window closing in use from close_views() tearing windows down.
    std::atomic<bool> loop_running{false};
    bool ending = false; // the exit code is settled
    int exit_code = 0;
    std::optional<std::string> setup_error;

    // Loop thread.
    void quit(int code)
    {
        // The first call wins: after a failed set-up has called quit(1), the last window's quit(0)
        // changes nothing.
        if (ending) return;
        ending = true;
        exit_code = code;
        g_main_loop_quit(loop.get());
        // The loop ends only once the nested loops inside it have.
        close_page_dialogs();
    }

    // After the loop: the views close so that their web processes end with
    // us; the engine leaves their sandbox folders behind, which go as well.
    void close_views()
    {
        while (GtkWindow* window = views.first_window()) gtk_widget_destroy(GTK_WIDGET(window));
        // Runs what the destroyed windows left pending, without blocking, while the web context
        // still exists; the second drain does the same for what dropping the context queues.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        web_context.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        remove_own_sandbox_folders(g_get_user_runtime_dir());
    }
};

namespace {

glib::Owned<WebKitUserContentManager> content_manager_for(const CallChannel& calls, LinkClicks& clicks,
                                                          const WindowOptions& options)
{
    auto owned = glib::Owned<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = owned.get();
    auto add = [manager](std::string_view source, WebKitUserContentInjectedFrames frames) {
        auto script = glib::Owned<WebKitUserScript>::adopt(webkit_user_script_new(
            std::string(source).c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(manager, script.get());
    };
    // The page API is added ahead of the application's scripts and goes into every frame, while
    // those scripts go into the top frame only.
    if (calls.context.global_api)
        add(page_api_source(calls.context.page_names, calls.base64_arguments, calls.base64_skipped,
                            StreamDelivery::streamed),
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    for (const auto& source : options.top_frame_scripts) add(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    keep_window_geometry(manager);
    watch_link_clicks(manager, clicks);
    return owned;
}

// Tells `observer` of each load its view finishes, by the window's label.
void report_loads(WebKitWebView* view, const std::string& label, const LoadObserver& observer)
{
    // The label is copied, but the observer is held by address: it must stay in place as long as
    // the view can emit, which load_finished in the Impl does.
    glib::connect(view, "load-changed", [observer = &observer, label](WebKitWebView*, WebKitLoadEvent event) {
        if (event == WEBKIT_LOAD_FINISHED) (*observer)(label);
    });
}

} // namespace

// The channel keeps a plain pointer back to this App, so the object must stay at its address while
// calls can arrive.
App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->calls.app = this; }
App::~App() = default;

ManagedState& App::state() { return impl_->state; }

void App::emit(std::string_view event, const Json& payload)
{
    // Ownership is what counts, not thread identity: inside a loop callback the event goes out at
    // once, but before the loop runs even the main thread takes the queued path. The task copies
    // the name and payload because the caller's may be gone by then.
    if (g_main_context_is_owner(g_main_context_default())) {
        impl_->calls.streams.emit(event, payload);
        return;
    }
    impl_->main_queue.post([impl = impl_.get(), name = std::string(event), payload] { impl->calls.streams.emit(name, payload); });
}

void App::exit(int code)
{
    // Before the loop runs, the request waits for it; after, it is too late to change the code.
    impl_->main_queue.post([impl = impl_.get(), code] { impl->quit(code); });
}

std::expected<void, std::string> App::create_window(const WindowOptions& options)
{
    // Checked before anything is built, so a duplicate label leaves no half-made window behind.
    if (impl_->views.has_window(options.label)) return std::unexpected("a window labelled " + options.label + " exists");

    const auto manager = content_manager_for(impl_->calls, impl_->links.clicks, options);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->web_context.get(),
                                              "user-content-manager", manager.get(), "is-controlled-by-automation",
                                              automation_enabled() ? TRUE : FALSE, nullptr));
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    set_up_view(impl_->view_setup, window, view, options.background);
    if (impl_->load_finished) report_loads(view, options.label, impl_->load_finished);

    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, options.inner_size.width, options.inner_size.height);
    if (options.min_inner_size) {
        GdkGeometry geometry{};
        geometry.min_width = options.min_inner_size->width;
        geometry.min_height = options.min_inner_size->height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (options.maximized) gtk_window_maximize(window);
    show_background(window, view, options.background);
    ask_page_before_closing(window, view);

    impl_->views.add_window(options.label, window);
    impl_->views.add(view, ViewEntry{options.label, options.webview_label, window});

    // The view and window leave the registry before the check, so closing the last of two windows
    // finds none left and ends the loop with 0. The label is captured by value because options is
    // gone by then.
    glib::connect(window, "destroy", [impl = impl_.get(), label = options.label, view](GtkWidget*) {
        impl->views.forget(view);
        impl->views.remove_window(label);
        if (!impl->views.first_window() && impl->loop_running) impl->quit(0);
    });

    // An asset address is joined with a slash, so index.html becomes the asset origin followed by
    // /index.html; other content is loaded by its address as given.
    const std::string address = options.content.kind == WindowContent::Kind::asset
                                    ? impl_->context.page_names.asset_origin() + "/" + options.content.address
                                    : options.content.address;
    adopt_earlier_zoom(impl_->context.identity.identifier, address);
    webkit_web_view_load_uri(view, address.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    return {};
}

std::expected<int, Error> Builder::run(const AppContext& context)
{
    // Before anything starts: the names go into scripts and scheme registrations.
    if (auto problem = page_names_problem(context.page_names)) return std::unexpected(Error{ErrorCode::invalid_page_names, "invalid page names: " + *problem});

    const std::string identifier(context.identity.identifier);
    // The window's WM_CLASS and application id follow the program name.
    g_set_prgname(identifier.c_str());
    // What screen readers announce as the application.
    g_set_application_name(std::string(context.identity.name).c_str());
    const bool paint_in_software = !has_gpu_render_node("/dev/dri");
    if (paint_in_software) skip_gl_set_up();
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(Error{ErrorCode::no_display, "cannot open the display"});
    // GTK's default class is the program name with its first letter in upper case; this keeps the
    // identifier's exact spelling.
    gdk_set_program_class(identifier.c_str());
    use_classic_scrollbars();

    auto impl = std::make_unique<App::Impl>(context);
    impl->calls.dispatch = std::move(dispatch_);
    impl->calls.base64_arguments = std::move(base64_arguments_);
    impl->calls.base64_skipped = std::move(base64_skipped_);
    impl->calls.native_event_prefixes = std::move(native_event_prefixes_);
    impl->load_finished = std::move(load_finished_);
    impl->view_setup.paint_in_software = paint_in_software;
    App app(std::move(impl));
    // Moving the pointer into App leaves the Impl where it was, so addresses taken from it stay
    // valid.
    App::Impl& state = *app.impl_;
    // When this reports true, run ends with 0 before a web context exists and without calling the
    // set-up step.
    if (present_running_instance(identifier, state.views)) return 0;
    state.web_context = glib::Owned<WebKitWebContext>::adopt(create_web_context(state.calls, state.views));
    share_notification_answers(state.web_context.get(), state.permissions);

    set_default_window_icons(context);

    // Lives on this stack frame, which is enough because the idle callback runs inside the loop
    // below, before run returns.
    struct Start {
        App* app;
        SetupStep* setup;
    } start{&app, &setup_};
    // High priority puts set-up ahead of main_queue's default-priority source, so an exit posted
    // earlier is handled after set-up has had its turn.
    g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
        auto* start = static_cast<Start*>(data);
        App::Impl& impl = *start->app->impl_;
        impl.loop_running = true;
        guard_callback("set-up", [&] {
            if (!*start->setup) return;
            // A failed step stores its message and also quits; after the loop that message takes
            // precedence over exit code 1.
            if (auto done = (*start->setup)(*start->app); !done) {
                impl.setup_error = done.error();
                impl.quit(1);
            }
        });
        return G_SOURCE_REMOVE;
    }, &start, nullptr);

    g_main_loop_run(state.loop.get());
    // Both flags change before close_views(), which still dispatches events: destroy handlers then
    // no longer ask to quit, and a late exit task cannot alter the settled code.
    state.loop_running = false;
    state.ending = true;
    state.close_views();
    if (state.setup_error) return std::unexpected(Error{ErrorCode::setup_failed, *state.setup_error});
    return state.exit_code;
}

} // namespace webshell
