#pragma once
// One window's web view: the controller inside the Win32 window host, its
// settings, guards and schemes, and the first navigation once the page API
// and the window's scripts are registered.

#include "win32/w32_window.hpp"
#include "win32/wv2_call_channel.hpp"
#include "win32/wv2_com.hpp"
#include "win32/wv2_downloads.hpp"
#include "win32/wv2_links.hpp"
#include "win32/wv2_page_recovery.hpp"

#include "webshell/window_options.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace webshell {

struct ViewPlan {
    std::string window_label;
    std::string webview_label;
    std::wstring first_address;
    std::vector<std::wstring> scripts; // registered in this order, every one before the first navigation
    COREWEBVIEW2_COLOR background;
    std::string background_text; // "#rrggbb", for the layer's own pages
    OutsideOpener open_outside = open_with_system;
    SaveChooser choose_save = ask_where_to_save;
    DownloadNotifier notify_download = show_download_notice;
    HWND owner = nullptr; // the window the save dialog belongs to and window.* reads
    // Runs when the runtime's browser process ends under this view.
    std::function<void()> browser_ended;
    // Shown instead of the first address: the browser kept ending.
    std::optional<ErrorPage> first_error_page;
};

// The window's plan: its first address (assets under the asset scheme), the
// page API where the context publishes it, its top-frame scripts.
ViewPlan plan_view(const AppContext& context, const WindowOptions& options, const std::string& page_api);

// Wraps `source` so that it runs in the top frame only; the test runs before
// any page script, so a page cannot change what it compares.
std::string top_frame_only(const std::string& source);

// Cancels a navigation of a top frame (or of a child frame) that the call gate refuses.
HRESULT guard_navigation(const PageNames& names, ICoreWebView2NavigationStartingEventArgs* args, bool top_frame);

// Sets `webview` up by `plan` and navigates once every script was registered
// (their completions awaited). `failed` runs when a registration fails.
std::expected<std::shared_ptr<PageRecovery>, HRESULT> start_view(ICoreWebView2* webview,
                                                                 ICoreWebView2Environment* environment,
                                                                 CallChannel& calls, const ViewPlan& plan,
                                                                 std::function<void(HRESULT)> failed);

// The browser keys on the controller: F5 and Ctrl+R through `recovery`.
HRESULT run_browser_key(ICoreWebView2Controller* controller, ICoreWebView2AcceleratorKeyPressedEventArgs* args,
                        PageRecovery& recovery);

// Creates the controller in `window`, following its size, and starts its view;
// from then on the user's close of the window asks the page first.
// `failed` runs when the view cannot be made or started; nothing when the
// window was closed before the view came.
HRESULT attach_view(ICoreWebView2Environment* environment, TopWindow& window, CallChannel& calls, ViewPlan plan,
                    std::function<void(ComPtr<ICoreWebView2Controller>, std::weak_ptr<PageRecovery>)> attached,
                    std::function<void(HRESULT)> failed);

} // namespace webshell
