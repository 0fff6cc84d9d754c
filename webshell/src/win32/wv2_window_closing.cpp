#include "win32/wv2_window_closing.hpp"

#include "win32/wv2_navigation_events.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace webshell {
namespace {

using ScriptRun = Callback<ICoreWebView2ExecuteScriptCompletedHandler, IID_ICoreWebView2ExecuteScriptCompletedHandler,
                           HRESULT, LPCWSTR>;

// An address no page can guess: only the close's own navigation goes there,
// so no navigation of the page, and no order in which the runtime reports
// things, is taken for the page letting go of the user's close.
std::wstring closing_address()
{
    std::random_device random;
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], L"about:blank#%08x%08x%08x%08x", random(), random(), random(),
                  random());
    return text;
}

struct Closing : std::enable_shared_from_this<Closing> {
    enum class Phase { open, asking, leaving };

    HWND window = nullptr;
    // Held: the window's close may come after the view's process ended and
    // the view was let go, before a new one takes the window over.
    ComPtr<ICoreWebView2> webview;
    std::wstring address = closing_address();
    Phase phase = Phase::open;
    std::chrono::steady_clock::time_point asked_at;
    unsigned round = 0; // the script run of an earlier request is void
    UINT64 leaving = 0; // the close's navigation, once the page let it start

    void close()
    {
        if (IsWindow(window)) DestroyWindow(window);
    }

    void asked()
    {
        const auto now = std::chrono::steady_clock::now();
        if (phase != Phase::open) {
            // A second close while the page has not let go ends it without
            // asking again: a hung page must not hold the window, and the
            // user's own word is the one sign that cannot be mistaken for a
            // question still being read (a time limit could close under it).
            // Within a double click of the first it is the same request.
            if (now - asked_at >= std::chrono::milliseconds(GetDoubleClickTime())) close();
            return;
        }
        phase = Phase::asking;
        asked_at = now;
        const unsigned asked_round = ++round;
        if (FAILED(webview->Navigate(address.c_str()))) return close();
        // The page's scripts wait while its leave-page question is open, so a
        // script run sent after the navigation comes back once the page has
        // answered: then a page that stays is no longer being asked.
        webview->ExecuteScript(L"undefined", ScriptRun::make([weak = weak_from_this(), asked_round](HRESULT, LPCWSTR) {
                                                  if (auto held = weak.lock(); held && held->round == asked_round)
                                                      held->answered();
                                                  return S_OK;
                                              }).Get());
    }

    void answered()
    {
        if (phase == Phase::asking) phase = Phase::open;
    }

    void started(ICoreWebView2NavigationStartingEventArgs* args)
    {
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri)) || take_com_string(uri) != address) return;
        // The runtime runs beforeunload before it starts a navigation: the page let go.
        UINT64 id = 0;
        args->get_NavigationId(&id);
        phase = Phase::leaving;
        leaving = id;
    }

    void completed(ICoreWebView2NavigationCompletedEventArgs* args)
    {
        UINT64 id = 0;
        args->get_NavigationId(&id);
        // The page's unload has run: the window goes.
        if (phase == Phase::leaving && id == leaving) return close();
        // A navigation that ends while the page is asked answers the request:
        // the close's own one cancelled by a declined question, or another in
        // its place. Either way the next close asks again.
        answered();
    }
};

} // namespace

HRESULT ask_page_before_closing(TopWindow& window, ICoreWebView2* webview)
{
    auto closing = std::make_shared<Closing>();
    closing->window = window.handle();
    closing->webview = webview;
    EventRegistrationToken token;
    HRESULT added = webview->add_NavigationStarting(
        NavigationStarting::make([closing](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            closing->started(args);
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return added;
    added = webview->add_NavigationCompleted(
        NavigationCompleted::make([closing](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            closing->completed(args);
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return added;
    window.on_close_asked([closing] { closing->asked(); });
    return S_OK;
}

} // namespace webshell
