#include "webshell/app.hpp"
#include "webshell/builder.hpp"

#include "core/callback_guard.hpp"
#include "core/main_queue.hpp"
#include "gtk/gtk_background.hpp"
#include "gtk/gtk_keys.hpp"
#include "gtk/gtk_scrollbars.hpp"
#include "gtk/gtk_single_instance.hpp"
#include "gtk/gtk_software_rendering.hpp"
#include "gtk/gtk_window_icons.hpp"
#include "core/page_api_source.hpp"
#include "posix/render_node.hpp"
#include "gtk/wkg_automation.hpp"
#include "gtk/wkg_call_channel.hpp"
#include "gtk/wkg_link_clicks.hpp"
#include "gtk/wkg_links.hpp"
#include "gtk/wkg_permissions.hpp"
#include "gtk/wkg_view_setup.hpp"
#include "gtk/wkg_views.hpp"
#include "gtk/wkg_web_context.hpp"
#include "gtk/wkg_window_closing.hpp"
#include "gtk/wkg_window_geometry.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

namespace webshell {

struct App::Impl {
    explicit Impl(const AppContext& context) : context(context) {}

    const AppContext& context;
    ManagedState state;
    MainQueue main_queue;
    Views views{[this](WebKitWebView* view) { calls.streams.forget_view(view); }};
    CallChannel calls{context, views, main_queue};
    LinkRouting links{context, views, std::string(context.page_names.asset_scheme), {}, false};
    PermissionAnswers permissions{context, views};
    ViewSetup view_setup{context, links, permissions, false};
    LoadObserver load_finished;
    WebKitWebContext* web_context = nullptr;
    GMainLoop* loop = nullptr;
    std::atomic<bool> loop_running{false};
    int exit_code = 0;
    std::optional<std::string> setup_error;

    void quit(int code)
    {
        exit_code = code;
        if (loop) g_main_loop_quit(loop);
    }
};

namespace {

WebKitUserContentManager* content_manager_for(const CallChannel& calls, LinkClicks& clicks, const WindowOptions& options)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    auto add = [manager](std::string_view source, WebKitUserContentInjectedFrames frames) {
        WebKitUserScript* script = webkit_user_script_new(std::string(source).c_str(), frames,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    };
    if (calls.context.global_api)
        add(page_api_source(calls.context.page_names, calls.base64_arguments, calls.base64_skipped,
                            StreamDelivery::streamed),
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    for (const auto& source : options.top_frame_scripts) add(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    keep_window_geometry(manager);
    watch_link_clicks(manager, clicks);
    return manager;
}

// Tells `observer` of each load its view finishes, by the window's label.
void report_loads(WebKitWebView* view, const std::string& label, const LoadObserver& observer)
{
    struct Report {
        const LoadObserver* observer;
        std::string label;
    };
    g_signal_connect_data(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* report = static_cast<Report*>(data);
        guard_callback("load observer", [report] { (*report->observer)(report->label); });
    }), new Report{&observer, label}, [](gpointer data, GClosure*) { delete static_cast<Report*>(data); },
                          G_CONNECT_DEFAULT);
}

} // namespace

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->calls.app = this; }
App::~App() = default;

ManagedState& App::state() { return impl_->state; }

void App::emit(std::string_view event, const Json& payload)
{
    if (g_main_context_is_owner(g_main_context_default())) {
        impl_->calls.streams.emit(event, payload);
        return;
    }
    impl_->main_queue.post([impl = impl_.get(), name = std::string(event), payload] { impl->calls.streams.emit(name, payload); });
}

void App::exit(int code)
{
    if (!impl_->loop_running.load()) {
        // No loop to take the request: end here, as the loop would have.
        std::fflush(nullptr);
        _exit(code);
    }
    impl_->main_queue.post([impl = impl_.get(), code] { impl->quit(code); });
}

std::expected<void, std::string> App::create_window(const WindowOptions& options)
{
    if (impl_->views.has_window(options.label)) return std::unexpected("a window labelled " + options.label + " exists");

    WebKitUserContentManager* manager = content_manager_for(impl_->calls, impl_->links.clicks, options);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->web_context,
                                              "user-content-manager", manager, "is-controlled-by-automation",
                                              automation_enabled() ? TRUE : FALSE, nullptr));
    g_object_unref(manager);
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

    struct Closing {
        Impl* impl;
        std::string label;
        WebKitWebView* view;
    };
    g_signal_connect_data(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        guard_callback("window destroyed", [data] {
            auto* closing = static_cast<Closing*>(data);
            Impl& impl = *closing->impl;
            impl.views.forget(closing->view);
            impl.views.remove_window(closing->label);
            if (!impl.views.first_window() && impl.loop_running) impl.quit(0);
        });
    }), new Closing{impl_.get(), options.label, view},
                          [](gpointer data, GClosure*) { delete static_cast<Closing*>(data); }, G_CONNECT_DEFAULT);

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
    App::Impl& state = *app.impl_;
    if (present_running_instance(identifier, state.views)) _exit(0);
    state.web_context = create_web_context(state.calls, state.views);
    share_notification_answers(state.web_context, state.permissions);

    set_default_window_icons(context);

    struct Start {
        App* app;
        SetupStep* setup;
    } start{&app, &setup_};
    g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
        auto* start = static_cast<Start*>(data);
        App::Impl& impl = *start->app->impl_;
        impl.loop_running = true;
        if (*start->setup) {
            if (auto done = (*start->setup)(*start->app); !done) {
                impl.setup_error = done.error();
                impl.quit(1);
            }
        }
        return G_SOURCE_REMOVE;
    }, &start, nullptr);

    state.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(state.loop);
    state.loop_running = false;
    if (state.setup_error) return std::unexpected(Error{ErrorCode::setup_failed, *state.setup_error});

    // Clean-up: close the views so that their web processes end with us.
    while (GtkWindow* window = state.views.first_window()) gtk_widget_destroy(GTK_WIDGET(window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::fflush(nullptr);
    _exit(state.exit_code);
}

} // namespace webshell
