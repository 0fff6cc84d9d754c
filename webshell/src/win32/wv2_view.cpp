/*
 * Creates a window's WebView2 controller and wires the view to the rest of the program. plan_view
 * turns the window options into plain data, attach_view asks for the controller, and its callback
 * calls start_view, which installs the settings, filters and event handlers and only then
 * navigates. Requests to the two custom schemes are answered here, either from the embedded assets
 * or by the call channel. Setup errors reach `failed`, and late script errors reach it through a
 * callback. The handlers keep references to the call channel and its context, which must outlive
 * the view.
 */
#include "win32/wv2_view.hpp"

#include "core/zoom_levels.hpp"
#include "win32/w32_browser_keys.hpp"
#include "win32/w32_call_gate.hpp"
#include "webshell/wide_text_win32.hpp"
#include "win32/wv2_navigation_events.hpp"
#include "win32/wv2_page_recovery.hpp"
#include "win32/wv2_window_closing.hpp"
#include "win32/wv2_zoom.hpp"

#include <shlwapi.h>

#include <memory>

namespace webshell {
namespace {

using ControllerCreated = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                   ICoreWebView2Controller*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ResourceRequested = Callback<ICoreWebView2WebResourceRequestedEventHandler,
                                   IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>;
using NewWindowRequested = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using DownloadStarting = Callback<ICoreWebView2DownloadStartingEventHandler,
                                  IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                  ICoreWebView2DownloadStartingEventArgs*>;
using AcceleratorKeyPressed = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler,
                                       IID_ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                                       ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using PermissionRequested = Callback<ICoreWebView2PermissionRequestedEventHandler,
                                     IID_ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                                     ICoreWebView2PermissionRequestedEventArgs*>;

// Reads two hex digits as one byte, "ff" as 255. The caller must have checked the digits, since
// std::stoi throws on text that is no number.
unsigned char hex_pair(const std::string& text, std::size_t at)
{
    return static_cast<unsigned char>(std::stoi(text.substr(at, 2), nullptr, 16));
}

// Accepts exactly "#rrggbb": "#1e90ff" gives alpha 255, red 30, green 144, blue 255. Text of
// another form falls back to opaque white.
COREWEBVIEW2_COLOR background_color(const std::string& text)
{
    if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
        return {255, hex_pair(text, 1), hex_pair(text, 3), hex_pair(text, 5)};
    return {255, 255, 255, 255};
}

std::string uri_of(ICoreWebView2NavigationStartingEventArgs* args)
{
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri))) return {};
    return narrow(take_com_string(uri));
}

// The embedded assets, which no other page may frame.
HRESULT serve_asset(const AppContext& context, ICoreWebView2Environment* environment,
                    ICoreWebView2WebResourceRequestedEventArgs* args)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request) return E_INVALIDARG;
    LPWSTR raw = nullptr;
    request->get_Uri(&raw);
    std::string uri = narrow(take_com_string(raw));
    // The origin ends without a slash, so what follows it begins with one: "/index.html" is
    // compared as it stands with the asset's path. An address outside the origin leaves an empty
    // path.
    const std::string prefix = context.page_names.asset_origin();
    std::string path = uri.starts_with(prefix) ? uri.substr(prefix.size()) : std::string();
    // Query and fragment play no part in the lookup: "/index.html?v=1#top" finds "/index.html".
    path = path.substr(0, path.find_first_of("?#"));
    for (const Asset& asset : context.assets) {
        if (asset.path != path) continue;
        const ComPtr<IStream> stream = adopt(SHCreateMemStream(asset.bytes.data(), static_cast<UINT>(asset.bytes.size())));
        const std::wstring headers = L"Content-Type: " + wide(asset.mime_type) +
                                     L"\r\nContent-Security-Policy: frame-ancestors 'none'\r\nX-Frame-Options: DENY";
        ComPtr<ICoreWebView2WebResourceResponse> response;
        if (FAILED(environment->CreateWebResourceResponse(stream.Get(), 200, L"OK", headers.c_str(), &response)))
            return E_FAIL;
        return args->put_Response(response.Get());
    }
    // An unknown path is answered here with a 404, so the request is never left without a
    // response.
    ComPtr<ICoreWebView2WebResourceResponse> missing;
    if (FAILED(environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &missing))) return E_FAIL;
    return args->put_Response(missing.Get());
}

bool has_scheme(const std::string& uri, std::string_view scheme)
{
    return uri.size() > scheme.size() && uri[scheme.size()] == ':' && uri.starts_with(scheme);
}

} // namespace

// Runs the browser keys the program offers itself, since start_view switches off the runtime's
// own. Reload goes through the recovery, so that on an error page it leads to the address that
// failed.
HRESULT run_browser_key(ICoreWebView2Controller* controller, ICoreWebView2AcceleratorKeyPressedEventArgs* args,
                        PageRecovery& recovery)
{
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
    // Only presses act, or a key would run its command again on release. Combinations with Alt
    // arrive as system key presses.
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return S_OK;
    const BrowserKey action = browser_key(key, held_modifiers());
    if (action == BrowserKey::none) return S_OK;
    // Set before the command runs, so the runtime and the page do not act on the same press, even
    // if the command then fails.
    args->put_Handled(TRUE);
    ComPtr<ICoreWebView2> webview;
    if (FAILED(controller->get_CoreWebView2(&webview)) || !webview) return S_OK;
    // Stays at the default if the factor cannot be read, so the zoom keys step from there.
    double zoom = default_zoom;
    controller->get_ZoomFactor(&zoom);
    switch (action) {
    case BrowserKey::reload: return recovery.reload();
    case BrowserKey::back: return webview->GoBack();
    case BrowserKey::forward: return webview->GoForward();
    case BrowserKey::zoom_in: return controller->put_ZoomFactor(zoom_in(zoom));
    case BrowserKey::zoom_out: return controller->put_ZoomFactor(zoom_out(zoom));
    case BrowserKey::zoom_reset: return controller->put_ZoomFactor(default_zoom);
    case BrowserKey::none: break;
    }
    return S_OK;
}

// Only ever sets the cancel flag and never clears it, so a refusal made elsewhere stands.
HRESULT guard_navigation(const PageNames& names, ICoreWebView2NavigationStartingEventArgs* args, bool top_frame)
{
    if (navigation_refused(names, uri_of(args), top_frame)) args->put_Cancel(TRUE);
    return S_OK;
}

// Document scripts run in every frame, so the test keeps this one out of iframes. The line break
// before the closing brace matters: a source ending in a line comment would otherwise swallow the
// brace. Names declared with const or let inside become local to the block.
std::string top_frame_only(const std::string& source)
{
    return "if (window === window.top) {\n" + source + "\n}\n";
}

// Touches no window or view; the owner window is filled in by attach_view. An asset's address is
// given without a leading slash: "index.html" becomes the origin plus "/index.html", while
// "/index.html" would get two slashes and match no such asset.
ViewPlan plan_view(const AppContext& context, const WindowOptions& options, const std::string& page_api)
{
    ViewPlan plan;
    plan.window_label = options.label;
    plan.webview_label = options.webview_label;
    const std::string address = options.content.kind == WindowContent::Kind::asset
                                    ? context.page_names.asset_origin() + "/" + options.content.address
                                    : options.content.address;
    plan.first_address = wide(address);
    // The page API heads the list and, unlike the window's own scripts, is not limited to the top
    // frame.
    if (context.global_api) plan.scripts.push_back(wide(page_api));
    for (const auto& source : options.top_frame_scripts) plan.scripts.push_back(wide(top_frame_only(source)));
    plan.background = background_color(options.background);
    plan.background_text = options.background;
    return plan;
}

// Prepares the view and starts its first navigation. Errors found during the call are returned; a
// script registration that fails later is reported through `failed`, which must be callable when
// the plan has scripts, because an empty function is read below as a failure already reported.
std::expected<std::shared_ptr<PageRecovery>, HRESULT> start_view(ICoreWebView2* webview,
                                                                 ICoreWebView2Environment* environment,
                                                                 CallChannel& calls, const ViewPlan& plan,
                                                                 std::function<void(HRESULT)> failed)
{
    const AppContext& context = calls.context;
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(&settings)) && settings) {
        // Pages reach the program through requests to the call scheme, so the message channel is
        // closed.
        settings->put_IsWebMessageEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        ComPtr<ICoreWebView2Settings3> settings3;
        // An older runtime may lack this interface; its own keys then stay on, and run_browser_key
        // still marks those it takes as handled.
        if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3,
                                               reinterpret_cast<void**>(settings3.GetAddressOf()))))
            settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
#ifdef NDEBUG
        // Release builds only; a debug build keeps the developer tools and the context menu.
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_AreDefaultContextMenusEnabled(FALSE);
#endif
    }

    // Requests from every frame, workers included: the base filter misses iframes.
    ComPtr<ICoreWebView2_22> webview22;
    // Required, with no fallback to the base filter: without it the setup ends in an error.
    if (FAILED(webview->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(webview22.GetAddressOf()))))
        return std::unexpected(E_NOINTERFACE);
    for (std::string_view scheme : {context.page_names.call_scheme, context.page_names.asset_scheme}) {
        const std::wstring filter = wide(scheme) + L"://*";
        const HRESULT added = webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
        if (FAILED(added)) return std::unexpected(added);
    }
    ComPtr<ICoreWebView2Environment> held_environment(environment);
    // Each registration below overwrites the token, which is fine while no handler is ever removed
    // by it.
    EventRegistrationToken token;
    // The labels and the owner are copied into the handler because the plan may be gone when a
    // request comes; the environment is held because responses are made from it.
    webview->add_WebResourceRequested(
        ResourceRequested::make([&calls, &context, held_environment, label = plan.window_label,
                                 view_label = plan.webview_label, owner = plan.owner](
                                    ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args) {
            ComPtr<ICoreWebView2WebResourceRequest> request;
            if (FAILED(args->get_Request(&request)) || !request) return E_INVALIDARG;
            LPWSTR raw = nullptr;
            request->get_Uri(&raw);
            const std::string uri = narrow(take_com_string(raw));
            // The filters let in two schemes, so what is not an asset request is taken as a call.
            if (has_scheme(uri, context.page_names.asset_scheme))
                return serve_asset(context, held_environment.Get(), args);
            // Title, size state and address are functions, read when the call asks for them and
            // not when it arrives. `view` is a bare pointer inside, so they are only good while
            // the view lives.
            const CallerView caller{
                .window_label = label,
                .webview_label = view_label,
                .title = [owner] { return window_title(owner); },
                .maximized = [owner] { return window_maximized(owner); },
                .address = [view] {
                    LPWSTR source = nullptr;
                    if (view == nullptr || FAILED(view->get_Source(&source))) return std::string();
                    return narrow(take_com_string(source));
                },
            };
            return serve_call(calls, held_environment.Get(), args, caller);
        }).Get(),
        &token);
    const PageNames& names = context.page_names;
    webview->add_NavigationStarting(
        NavigationStarting::make([&names, open = plan.open_outside](ICoreWebView2*,
                                                                    ICoreWebView2NavigationStartingEventArgs* args) {
            // The policy goes first, and its verdict is read back from the event. Without that
            // check a refused address could still be handed to the system by route_navigation.
            guard_navigation(names, args, true);
            BOOL cancelled = FALSE;
            if (SUCCEEDED(args->get_Cancel(&cancelled)) && cancelled) return S_OK;
            return route_navigation(names.asset_scheme, open, args);
        }).Get(),
        &token);
    // Frames get the policy alone: an address refused in a frame is cancelled and never handed
    // outside.
    webview->add_FrameNavigationStarting(
        NavigationStarting::make([&names](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return guard_navigation(names, args, false);
        }).Get(),
        &token);
    webview->add_NewWindowRequested(
        NewWindowRequested::make([&names, open = plan.open_outside](ICoreWebView2*,
                                                                    ICoreWebView2NewWindowRequestedEventArgs* args) {
            return route_new_window(names.asset_scheme, open, args);
        }).Get(),
        &token);
    // Every permission a page asks for is denied here, without a prompt to the user.
    webview->add_PermissionRequested(
        PermissionRequested::make([](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        }).Get(),
        &token);

    // The download event exists only from this interface on. Setup fails without it, so no view
    // runs with downloads outside the rules.
    ComPtr<ICoreWebView2_4> webview4;
    if (FAILED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(webview4.GetAddressOf()))))
        return std::unexpected(E_NOINTERFACE);
    // The plan's chooser and notifier take the place of the defaults in DownloadRules, so both
    // must be set in the plan.
    webview4->add_DownloadStarting(
        DownloadStarting::make([rules = DownloadRules{context, calls.main_queue, plan.window_label, plan.owner,
                                                      plan.choose_save, plan.notify_download}](
                                   ICoreWebView2* view, ICoreWebView2DownloadStartingEventArgs* args) {
            return start_download(rules, view, args);
        }).Get(),
        &token);

    // Connected before anything navigates, so that a failure of the very first page already gets
    // an error page and its retries.
    auto recovery = recover_pages(webview,
                                  {std::string(context.identity.name), plan.background_text, context.page_words},
                                  narrow(plan.first_address), plan.browser_ended);
    if (!recovery) return recovery;

    // The first navigation waits for every registration: scripts added later
    // would miss the first document.
    ComPtr<ICoreWebView2> held_view(webview);
    // Registrations still open, shared by all the callbacks: with three scripts it goes 3, 2, 1,
    // 0, and the last callback navigates.
    auto pending = std::make_shared<std::size_t>(plan.scripts.size());
    // The recovery is held weakly because the view's handlers own it; the view is held strongly so
    // it is still there when the last script reports.
    auto navigate = [held_view, address = plan.first_address, error_page = plan.first_error_page,
                     weak = std::weak_ptr<PageRecovery>(*recovery)] {
        // A plan may bring an error page to show first. It goes through the recovery, so its
        // address is remembered and retried like that of any other failure.
        if (!error_page) {
            held_view->Navigate(address.c_str());
            return;
        }
        if (auto held = weak.lock()) held->show(*error_page);
    };
    // With no script there is no callback to wait for, so the navigation starts here.
    if (plan.scripts.empty()) {
        navigate();
        return recovery;
    }
    // One shared function for all callbacks, emptied on its first use, so several failing scripts
    // report only once.
    auto failed_once = std::make_shared<std::function<void(HRESULT)>>(std::move(failed));
    for (const auto& script : plan.scripts) {
        const HRESULT added = webview->AddScriptToExecuteOnDocumentCreated(
            script.c_str(), ScriptAdded::make([pending, navigate, failed_once](HRESULT result, LPCWSTR) {
                                if (FAILED(result)) {
                                    if (*failed_once) std::exchange(*failed_once, nullptr)(result);
                                    return S_OK;
                                }
                                // A failed script never lowers the count, so it cannot reach 0 and
                                // the page does not load without that script.
                                if (--*pending == 0 && *failed_once) navigate();
                                return S_OK;
                            }).Get());
        if (FAILED(added)) return std::unexpected(added);
    }
    return recovery;
}

// Returns as soon as the controller is requested; the result arrives later in the callback. That
// callback uses `window` and `calls` by reference, so both must still exist while the window does.
HRESULT attach_view(ICoreWebView2Environment* environment, TopWindow& window, CallChannel& calls, ViewPlan plan,
                    std::function<void(ComPtr<ICoreWebView2Controller>, std::weak_ptr<PageRecovery>)> attached,
                    std::function<void(HRESULT)> failed)
{
    ComPtr<ICoreWebView2Environment> held_environment(environment);
    HWND handle = window.handle();
    // Set before the plan is moved into the callback, because start_view copies it into the
    // handlers for calls and downloads.
    plan.owner = handle;
    return environment->CreateCoreWebView2Controller(
        handle, ControllerCreated::make([held_environment, handle, &window, &calls, plan = std::move(plan),
                                         attached = std::move(attached),
                                         failed = std::move(failed)](HRESULT result, ICoreWebView2Controller* made) {
                    // A window closed before its view came needs none: no failure.
                    if (!IsWindow(handle)) {
                        // The controller came too late to be used and is closed at once; `window`
                        // is not touched on this path.
                        if (made != nullptr) made->Close();
                        return S_OK;
                    }
                    if (FAILED(result) || made == nullptr) {
                        // Success without a controller is turned into E_FAIL, so `failed` never
                        // receives a success code.
                        failed(FAILED(result) ? result : E_FAIL);
                        return S_OK;
                    }
                    ComPtr<ICoreWebView2Controller> controller(made);
                    ComPtr<ICoreWebView2Controller2> controller2;
                    // Optional: without this interface the view merely keeps the runtime's default
                    // background until the page paints.
                    if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                                             reinterpret_cast<void**>(controller2.GetAddressOf())))) controller2->put_DefaultBackgroundColor(plan.background);
                    RECT client{};
                    GetClientRect(handle, &client);
                    // A new controller does not follow its window by itself: it gets the present
                    // client area here and each later size from the handler below, which also
                    // keeps a reference to the controller.
                    controller->put_Bounds(client);
                    window.on_resized([controller](RECT area) { controller->put_Bounds(area); });
                    ComPtr<ICoreWebView2> webview;
                    const HRESULT got = controller->get_CoreWebView2(&webview);
                    if (FAILED(got)) {
                        failed(got);
                        return S_OK;
                    }
                    // Set up before start_view, which may navigate before it returns.
                    keep_zoom_by_origin(controller.Get(), webview.Get(), std::string(calls.context.identity.identifier));
                    // `failed` is copied, since it is needed here for immediate errors and inside
                    // start_view for script errors. The latter can arrive after `attached` has
                    // run.
                    auto recovery = start_view(webview.Get(), held_environment.Get(), calls, plan, failed);
                    if (!recovery) {
                        failed(recovery.error());
                        return S_OK;
                    }
                    if (const HRESULT closing = ask_page_before_closing(window, webview.Get()); FAILED(closing)) {
                        failed(closing);
                        return S_OK;
                    }
                    EventRegistrationToken token;
                    // Keys are reported by the controller, not the view. The handler shares
                    // ownership of the recovery, so reload works as long as keys can arrive.
                    controller->add_AcceleratorKeyPressed(
                        AcceleratorKeyPressed::make([recovery = *recovery](ICoreWebView2Controller* sender,
                                                                            ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                            return run_browser_key(sender, args, *recovery);
                        }).Get(),
                        &token);
                    // Comes last, once all the handlers are in place. The receiver gets the
                    // controller and only a weak recovery, so it must lock that before each use
                    // and accept that it may be gone.
                    attached(std::move(controller), *recovery);
                    return S_OK;
                }).Get());
}

} // namespace webshell
