// The Windows backend's root: Builder::run and the App on the system web view.
// The runtime is asked for before anything is made or written, so that a
// missing runtime leaves nothing behind but the error.

#include "core/load_failure.hpp"
#include "core/main_queue.hpp"
#include "core/page_api_source.hpp"
#include "win32/w32_network_watch.hpp"
#include "win32/w32_scheme_origins.hpp"
#include "win32/w32_single_instance.hpp"
#include "win32/w32_user_data_folder.hpp"
#include "webshell/wide_text_win32.hpp"
#include "win32/w32_window.hpp"
#include "win32/wv2_call_channel.hpp"
#include "win32/wv2_environment_options.hpp"
#include "win32/wv2_loader.hpp"
#include "win32/wv2_view.hpp"
#include "win32/wv2_zoom.hpp"

#include "webshell/app.hpp"
#include "webshell/builder.hpp"

#include <shobjidl.h>

#include <map>
#include <optional>

namespace webshell {
namespace {

using EnvironmentCreated = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                    ICoreWebView2Environment*>;

// The cast fits %lX, and ten characters with the terminator fit the buffer: E_FAIL becomes
// 0x80004005.
std::string hresult_text(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

Error environment_failure(HRESULT result)
{
    return Error{ErrorCode::platform_failure, "the web view's environment: " + hresult_text(result)};
}

Error view_failure(const std::string& label, HRESULT result)
{
    return Error{ErrorCode::platform_failure, "the web view of " + label + " could not be made (" + hresult_text(result) + ")"};
}

// The view's zoom is kept now and no longer followed, before the view goes.
void close_controller(ICoreWebView2Controller* controller)
{
    forget_zoom_of(controller);
    controller->Close();
}

Error missing_runtime(const std::string& why)
{
    return Error{ErrorCode::web_runtime_missing, "the WebView2 Runtime is not available: " + why};
}

std::vector<std::wstring> wide_all(const std::vector<std::string>& texts)
{
    std::vector<std::wstring> out;
    for (const auto& text : texts) out.push_back(wide(text));
    return out;
}

} // namespace

// What one run shares between its windows. The maps and views are used on the UI thread without a
// lock; other threads reach them by posting to queue.
struct App::Impl {
    explicit Impl(const AppContext& context) : context(context), calls(context, queue) {}

    // One top-level window. The controller stays empty until the runtime delivers it, and again
    // between a browser's end and the next view; the plan is kept so that a view can be made anew.
    struct Window {
        TopWindow* host;
        ViewPlan plan;
        ComPtr<ICoreWebView2Controller> controller;
        std::weak_ptr<PageRecovery> recovery;

        // Does nothing without a controller, so it may be called twice or before the view has
        // arrived.
        void close_view()
        {
            if (!controller) return;
            close_controller(controller.Get());
            controller.Reset();
        }
    };

    // Runs when a window has ended. The view is closed before its entry is erased, and the last
    // window's end also ends the message loop.
    void forget(const std::string& label)
    {
        if (auto found = windows.find(label); found != windows.end()) {
            found->second.close_view();
            windows.erase(found);
        }
        calls.streams.forget_window(label);
        if (windows.empty()) PostQuitMessage(exit_code.value_or(0));
    }

    void close_all()
    {
        // Copies: a window's end takes it out of the map.
        std::vector<TopWindow*> hosts;
        for (auto& [label, window] : windows) hosts.push_back(window.host);
        for (TopWindow* host : hosts) host->destroy();
    }

    // A window without its web view leaves a program that cannot do its work:
    // the run ends and says why, rather than ending as a success.
    void fail(Error error)
    {
        // The first failure is the one reported; later ones are mostly its consequences.
        if (!failure) failure = std::move(error);
        close_all();
        // Needed when there was no window whose end would post the quit. The 1 is not what the
        // caller sees, because run returns the failure instead.
        PostQuitMessage(1);
    }

    // Makes `label`'s web view in the current environment.
    HRESULT attach(const std::string& label)
    {
        // The entry must already be in the map: at throws for an unknown label.
        Window& window = windows.at(label);
        // A copy goes to the view, since restart_browser edits the stored plan and uses it again.
        ViewPlan plan = window.plan;
        plan.browser_ended = [this, generation = browser_generation] {
            // Never inside the runtime's handler; once for all the views it ended.
            queue.post([this, generation] {
                // With two views in generation 0, both post when their browser ends. The first
                // raises the generation to 1 and restarts; the second still carries 0 and does
                // nothing.
                if (generation == browser_generation) restart_browser();
            });
        };
        // A view still on its way from an environment that ended has no say.
        return attach_view(
            environment.Get(), *window.host, calls, std::move(plan),
            [this, label, generation = browser_generation](ComPtr<ICoreWebView2Controller> controller,
                                                           std::weak_ptr<PageRecovery> recovery) {
                // The window is looked up again by label because it may have closed while its view
                // was being made. A controller that arrives too late is closed here, as nothing
                // else would hold it.
                auto found = windows.find(label);
                if (generation != browser_generation || found == windows.end())
                    return close_controller(controller.Get());
                found->second.controller = std::move(controller);
                found->second.recovery = std::move(recovery);
            },
            [this, label, generation = browser_generation](HRESULT result) {
                if (generation == browser_generation) fail(view_failure(label, result));
            });
    }

    // The runtime's browser process ended: every view of its environment is
    // dead. A new environment and controllers take the windows back to the
    // addresses their users were on; when it keeps ending, to the error page.
    void restart_browser()
    {
        // Raised before anything else, so that reports and views still under way from the old
        // environment no longer match.
        ++browser_generation;
        if (windows.empty()) return;
        const bool reopen = browser_ends.record(CrashHistory::Clock::now());
        for (auto& [label, window] : windows) {
            // The address is asked for before the view is closed. If the recovery is gone or never
            // arrived, the plan's address serves, which an earlier restart may have updated.
            const auto recovery = window.recovery.lock();
            const std::string address = recovery ? recovery->page_address() : narrow(window.plan.first_address);
            window.close_view();
            // The pages that read these streams ended with the browser; the new page opens its
            // own.
            calls.streams.forget_window(label);
            window.plan.first_address = wide(address);
            // An error page left from an earlier restart would otherwise be shown again although
            // reopening is allowed.
            window.plan.first_error_page.reset();
            if (!reopen) window.plan.first_error_page = ErrorPage{LoadFailure::crashed, address, {}, {}};
        }
        environment.Reset();
        // Only asks: the answer comes through the message loop, and reattach then makes the views.
        const HRESULT asked = make_environment(
            EnvironmentCreated::make([this](HRESULT result, ICoreWebView2Environment* made) {
                // Success without an environment is turned into E_FAIL, so that reattach has one
                // failure test.
                reattach(FAILED(result) ? result : made == nullptr ? E_FAIL : S_OK, made);
                return S_OK;
            }).Get());
        if (FAILED(asked)) fail(environment_failure(asked));
    }

    // Every window's view again in the environment made for them, or the end.
    void reattach(HRESULT result, ICoreWebView2Environment* made)
    {
        if (FAILED(result)) return fail(environment_failure(result));
        environment = made;
        // Labels are copied so that the loop holds no iterator into the map. It returns at the
        // first failure, because fail ends the windows and attach would throw for the labels left.
        std::vector<std::string> labels;
        for (const auto& [label, window] : windows) labels.push_back(label);
        for (const auto& label : labels)
            if (const HRESULT attached = attach(label); FAILED(attached)) return fail(view_failure(label, attached));
    }

    // Windows whose view has not arrived, or whose recovery is gone, are skipped.
    void network_back()
    {
        for (auto& [label, window] : windows)
            if (auto recovery = window.recovery.lock()) recovery->network_back();
    }

    const AppContext& context;
    // Taken where Impl is constructed, so that must happen on the thread that runs the message
    // loop.
    DWORD ui_thread = GetCurrentThreadId();
    MainQueue queue;
    ManagedState state;
    ComPtr<ICoreWebView2Environment> environment;
    // Kept for the whole run, so that a restart asks with the same loader, folder and options as
    // the first start.
    std::function<HRESULT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)> make_environment;
    CrashHistory browser_ends;
    unsigned browser_generation = 0; // a browser end reported for an earlier environment is void
    // Declared after queue, which it is given, and so destroyed before it.
    std::unique_ptr<NetworkWatch> network;
    std::string page_api;
    std::map<std::string, Window> windows;
    // Empty unless exit was called, which tells an asked-for 0 from windows simply closing.
    std::optional<int> exit_code;
    std::optional<Error> failure;
    CallChannel calls; // last: its command thread ends first
};

// The channel keeps this pointer, so the App must stay at its address while calls can run.
App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->calls.app = this; }
// Defined here because unique_ptr needs the complete Impl to delete it.
App::~App() = default;

ManagedState& App::state() { return impl_->state; }

// May be called from any thread. Off the UI thread the event name and payload are copied, since
// the caller's may be gone when the post runs.
void App::emit(std::string_view event, const Json& payload)
{
    Impl* impl = impl_.get();
    if (GetCurrentThreadId() == impl->ui_thread) return impl->calls.streams.emit(event, payload);
    impl->queue.post([impl, event = std::string(event), payload] { impl->calls.streams.emit(event, payload); });
}

// Posted even from the UI thread, so that the caller returns before its window is destroyed.
void App::exit(int code)
{
    Impl* impl = impl_.get();
    impl->queue.post([impl, code] {
        // Set before the windows close, because forget posts this code when the last one goes:
        // exit(3) must not first quit with 0.
        impl->exit_code = code;
        impl->close_all();
        PostQuitMessage(code);
    });
}

// To be called on the UI thread: Win32 delivers a window's messages to the thread that made it,
// and the map has no lock.
std::expected<void, std::string> App::create_window(const WindowOptions& options)
{
    Impl& impl = *impl_;
    if (impl.windows.contains(options.label)) return std::unexpected("a window labelled " + options.label + " exists");
    const std::string label = options.label;
    TopWindow* host = TopWindow::create(options, [&impl, label] { impl.forget(label); });
    if (host == nullptr) return std::unexpected("the system refused the window " + label);
    // Entered before attach, which finds the window by its label.
    impl.windows.emplace(label, Impl::Window{host, plan_view(impl.context, options, impl.page_api), nullptr, {}});
    host->show();
    if (const HRESULT started = impl.attach(label); FAILED(started)) {
        // The window's end runs the callback given above, which takes the entry out again.
        host->destroy();
        return std::unexpected(view_failure(label, started).message);
    }
    return {};
}

std::expected<int, Error> Builder::run(const AppContext& context)
{
    if (auto problem = page_names_problem(context.page_names))
        return std::unexpected(Error{ErrorCode::invalid_page_names, "invalid page names: " + *problem});
    // The web view's objects live in this thread's single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE, for a thread already in such an apartment, passes; a thread in the other kind of
    // apartment is refused.
    if (FAILED(com)) return std::unexpected(Error{ErrorCode::platform_failure, "COM: " + hresult_text(com)});

    auto loader = load_webview_loader();
    if (!loader) return std::unexpected(missing_runtime(loader.error()));
    if (auto version = installed_runtime_version(*loader); !version) return std::unexpected(missing_runtime(version.error()));
    App::Impl* running = nullptr; // set once the App is made; a hand-over is a message, dispatched later
    const auto instance = SingleInstance::claim(std::string(context.identity.identifier), [&running] {
        if (running && !running->windows.empty()) present_window(running->windows.begin()->second.host->handle());
    });
    // Another instance has the claim: this run ends as a success, before a data folder is asked
    // for.
    if (!instance) return 0;
    auto folder = user_data_folder(context.identity.identifier);
    if (!folder) return std::unexpected(Error{ErrorCode::platform_failure, folder.error()});
    // Windows wants this identity set before the process shows any window.
    SetCurrentProcessExplicitAppUserModelID(wide(context.identity.identifier).c_str());

    const PageNames& names = context.page_names;
    // The runtime learns custom schemes only when an environment is created. The call scheme also
    // carries the origins that the policy lets use it.
    auto options = make_environment_options(
        {SchemeRegistration{wide(names.asset_scheme), {}},
         SchemeRegistration{wide(names.call_scheme), wide_all(call_scheme_origins(context.policy, names))}},
        WEBSHELL_WEBVIEW2_TARGET_VERSION);

    auto impl = std::make_unique<App::Impl>(context);
    // Moved out of the builder, so a builder serves one run.
    impl->calls.dispatch = std::move(dispatch_);
    impl->calls.base64_arguments = base64_arguments_;
    impl->calls.native_event_prefixes = native_event_prefixes_;
    impl->page_api = page_api_source(names, base64_arguments_, base64_skipped_, StreamDelivery::polled);
    App app(std::move(impl));
    // impl is empty after the move; from here the state is reached through the App.
    App::Impl& state = *app.impl_;
    running = &state;

    state.make_environment = [loader = *loader, folder = *folder, options](
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
        // The null browser folder selects the installed runtime instead of one shipped with the
        // program.
        return loader.create_environment(nullptr, folder.c_str(), options.Get(), done);
    };
    // Empty while the answer is pending. It arrives as a message to this thread, so the loop below
    // must dispatch messages until it is set.
    std::optional<HRESULT> created;
    const HRESULT asked = state.make_environment(
        EnvironmentCreated::make([&](HRESULT result, ICoreWebView2Environment* environment) {
            created = FAILED(result) || environment == nullptr ? (FAILED(result) ? result : E_FAIL) : S_OK;
            if (environment != nullptr) state.environment = environment;
            return S_OK;
        }).Get());
    MSG message;
    if (SUCCEEDED(asked))
        while (!created && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    // If the loop stopped before an answer came, created is still empty and E_ABORT stands for the
    // result.
    const HRESULT outcome = FAILED(asked) ? asked : created.value_or(E_ABORT);
    if (FAILED(outcome)) {
        if (runtime_absent(outcome)) return std::unexpected(missing_runtime(hresult_text(outcome)));
        return std::unexpected(environment_failure(outcome));
    }
    // Without the system's network list manager, the error page's timed retries remain.
    state.network = NetworkWatch::start(network_list_manager().Get(), state.queue, [&state] { state.network_back(); });

    // Setup comes after the environment, because create_window makes its view in it at once.
    if (setup_) {
        if (auto done = setup_(app); !done) return std::unexpected(Error{ErrorCode::setup_failed, done.error()});
    }
    int code = 0;
    for (;;) {
        // GetMessageW returns 0 for WM_QUIT and -1 for an error, so the result cannot be tested as
        // a plain truth value.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A failure outranks any exit code; otherwise a code given to exit outranks the one in the
    // quit message.
    if (state.failure) return std::unexpected(*state.failure);
    return state.exit_code.value_or(code);
}

} // namespace webshell
