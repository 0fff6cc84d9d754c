// The Windows backend's root: Builder::run and the App on the system web view.
// The runtime is asked for before anything is made or written, so that a
// missing runtime leaves nothing behind but the error.

#include "core/main_queue.hpp"
#include "core/page_api_source.hpp"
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

std::string hresult_text(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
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

struct App::Impl {
    explicit Impl(const AppContext& context) : context(context), calls(context, queue) {}

    struct Window {
        TopWindow* host;
        ComPtr<ICoreWebView2Controller> controller;
    };

    void forget(const std::string& label)
    {
        if (auto found = windows.find(label); found != windows.end()) {
            if (found->second.controller) {
                forget_zoom_of(found->second.controller.Get());
                found->second.controller->Close();
            }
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
        if (!failure) failure = std::move(error);
        close_all();
        PostQuitMessage(1);
    }

    const AppContext& context;
    DWORD ui_thread = GetCurrentThreadId();
    MainQueue queue;
    ManagedState state;
    ComPtr<ICoreWebView2Environment> environment;
    std::string page_api;
    std::map<std::string, Window> windows;
    std::optional<int> exit_code;
    std::optional<Error> failure;
    CallChannel calls; // last: its command thread ends first
};

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->calls.app = this; }
App::~App() = default;

ManagedState& App::state() { return impl_->state; }

void App::emit(std::string_view event, const Json& payload)
{
    Impl* impl = impl_.get();
    if (GetCurrentThreadId() == impl->ui_thread) return impl->calls.streams.emit(event, payload);
    impl->queue.post([impl, event = std::string(event), payload] { impl->calls.streams.emit(event, payload); });
}

void App::exit(int code)
{
    Impl* impl = impl_.get();
    impl->queue.post([impl, code] {
        impl->exit_code = code;
        impl->close_all();
        PostQuitMessage(code);
    });
}

std::expected<void, std::string> App::create_window(const WindowOptions& options)
{
    Impl& impl = *impl_;
    if (impl.windows.contains(options.label)) return std::unexpected("a window labelled " + options.label + " exists");
    const std::string label = options.label;
    TopWindow* host = TopWindow::create(options, [&impl, label] { impl.forget(label); });
    if (host == nullptr) return std::unexpected("the system refused the window " + label);
    impl.windows.emplace(label, Impl::Window{host, nullptr});
    host->show();
    const HRESULT started = attach_view(
        impl.environment.Get(), *host, impl.calls, plan_view(impl.context, options, impl.page_api),
        [&impl, label](ComPtr<ICoreWebView2Controller> controller) {
            if (auto found = impl.windows.find(label); found != impl.windows.end())
                found->second.controller = std::move(controller);
        },
        [&impl, label](HRESULT result) {
            impl.fail(Error{ErrorCode::platform_failure,
                            "the web view of " + label + " could not be made (" + hresult_text(result) + ")"});
        });
    if (FAILED(started)) {
        host->destroy();
        return std::unexpected("the web view of " + label + " could not be made (" + hresult_text(started) + ")");
    }
    return {};
}

std::expected<int, Error> Builder::run(const AppContext& context)
{
    if (auto problem = page_names_problem(context.page_names))
        return std::unexpected(Error{ErrorCode::invalid_page_names, "invalid page names: " + *problem});
    // The web view's objects live in this thread's single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(com)) return std::unexpected(Error{ErrorCode::platform_failure, "COM: " + hresult_text(com)});

    auto loader = load_webview_loader();
    if (!loader) return std::unexpected(missing_runtime(loader.error()));
    if (auto version = installed_runtime_version(*loader); !version) return std::unexpected(missing_runtime(version.error()));
    App::Impl* running = nullptr; // set once the App is made; a hand-over is a message, dispatched later
    const auto instance = SingleInstance::claim(std::string(context.identity.identifier), [&running] {
        if (running && !running->windows.empty()) present_window(running->windows.begin()->second.host->handle());
    });
    if (!instance) return 0;
    auto folder = user_data_folder(context.identity.identifier);
    if (!folder) return std::unexpected(Error{ErrorCode::platform_failure, folder.error()});
    SetCurrentProcessExplicitAppUserModelID(wide(context.identity.identifier).c_str());

    const PageNames& names = context.page_names;
    auto options = make_environment_options(
        {SchemeRegistration{wide(names.asset_scheme), {}},
         SchemeRegistration{wide(names.call_scheme), wide_all(call_scheme_origins(context.policy, names))}},
        WEBSHELL_WEBVIEW2_TARGET_VERSION);

    auto impl = std::make_unique<App::Impl>(context);
    impl->calls.dispatch = std::move(dispatch_);
    impl->calls.base64_arguments = base64_arguments_;
    impl->calls.native_event_prefixes = native_event_prefixes_;
    impl->page_api = page_api_source(names, base64_arguments_, base64_skipped_, StreamDelivery::polled);
    App app(std::move(impl));
    App::Impl& state = *app.impl_;
    running = &state;

    std::optional<HRESULT> created;
    const HRESULT asked = loader->create_environment(
        nullptr, folder->c_str(), options.Get(),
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
    const HRESULT outcome = FAILED(asked) ? asked : created.value_or(E_ABORT);
    if (FAILED(outcome)) {
        if (runtime_absent(outcome)) return std::unexpected(missing_runtime(hresult_text(outcome)));
        return std::unexpected(Error{ErrorCode::platform_failure, "the web view's environment: " + hresult_text(outcome)});
    }

    if (setup_) {
        if (auto done = setup_(app); !done) return std::unexpected(Error{ErrorCode::setup_failed, done.error()});
    }
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state.failure) return std::unexpected(*state.failure);
    return state.exit_code.value_or(code);
}

} // namespace webshell
