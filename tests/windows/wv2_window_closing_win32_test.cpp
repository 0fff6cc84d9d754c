// The user's close of a window asks its page first: a real window of the
// host, and a fake view that reports what the runtime would.

#include "win32/wv2_window_closing.hpp"
#include "wv2_fake_webview.hpp"
#include "wv2_fakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class WindowClosing : public testing::Test {
protected:
    void SetUp() override
    {
        webshell::WindowOptions options;
        options.label = "main";
        window = webshell::TopWindow::create(options, [this] { closed = true; });
        if (window == nullptr) {
            if (std::getenv("WEBSHELL_WINDOW_TESTS_REQUIRED") != nullptr) FAIL() << "no window could be made";
            GTEST_SKIP() << "no display for windows (Wine needs an X server)";
        }
        handle = window->handle();
        ASSERT_EQ(webshell::ask_page_before_closing(*window, &webview), S_OK);
        EXPECT_FALSE(webview.window_close_requested) << "the page's window.close() is listened to";
    }
    void TearDown() override
    {
        if (!closed && window != nullptr) window->destroy();
    }

    // The close button, Alt+F4 or another program's WM_CLOSE.
    void user_closes() { SendMessageW(handle, WM_CLOSE, 0, 0); }
    // Every navigation the binding asked for was to the close's own address.
    std::wstring closing_address() const
    {
        if (webview.navigations.empty()) return {};
        for (const auto& each : webview.navigations)
            if (each != webview.navigations.front()) return {};
        return webview.navigations.front();
    }
    void navigation_starts(const std::wstring& uri, UINT64 id)
    {
        kelva::test::FakeNavigationArgs args;
        args.uri = uri;
        args.id = id;
        webview.navigation_starts(&args);
    }
    void navigation_completes(UINT64 id, BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status)
    {
        kelva::test::FakeNavigationCompletedArgs args;
        args.id = id;
        args.success = success;
        args.status = status;
        webview.navigation_completes(&args);
    }
    // The page let go (it had no question, or the user left): the runtime
    // starts the close's navigation and, the page unloaded, completes it.
    void page_lets_go(UINT64 id)
    {
        navigation_starts(closing_address(), id);
        EXPECT_FALSE(closed) << "closed before the page's unload ran";
        navigation_completes(id, TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    }
    // A close that is asked again after a double click's time is a second request.
    static void beyond_a_double_click()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    }

    kelva::test::FakeWebView webview;
    webshell::TopWindow* window = nullptr;
    HWND handle = nullptr;
    bool closed = false;
};

TEST_F(WindowClosing, APageThatLetsGoClosesOnceItsUnloadRan)
{
    user_closes();
    ASSERT_EQ(webview.navigations.size(), 1u);
    EXPECT_TRUE(closing_address().starts_with(L"about:blank#")) << "navigated elsewhere";
    EXPECT_TRUE(IsWindow(handle)) << "closed without asking the page";
    page_lets_go(7);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(handle));
}

// The runtime's answer to a declined leave-page question is not documented:
// either sign (the script run sent after the close coming back, or the end
// of a navigation while the page is asked) leaves the window and the page as
// they were, and the next close asks again, until the page lets go.
TEST_F(WindowClosing, ADeclinedQuestionKeepsTheWindowAndTheNextCloseAsksAgain)
{
    const struct {
        const char* name;
        bool script_back;
        bool navigation_ended;
    } signs[] = {{"script run back", true, false}, {"navigation cancelled", false, true}};
    UINT64 id = 10;
    for (const auto& sign : signs) {
        SCOPED_TRACE(sign.name);
        const std::size_t asked = webview.navigations.size();
        user_closes();
        ASSERT_EQ(webview.navigations.size(), asked + 1);
        ASSERT_EQ(webview.script_runs.size(), asked + 1);
        if (sign.script_back) webview.script_runs.back()->Invoke(S_OK, L"null");
        if (sign.navigation_ended) navigation_completes(++id, FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        EXPECT_TRUE(IsWindow(handle));
        EXPECT_FALSE(closed);
    }
    user_closes();
    EXPECT_EQ(webview.navigations.size(), 3u) << "the close after a declined question did not ask";
    EXPECT_NE(closing_address(), L"") << "navigated elsewhere";
    EXPECT_TRUE(IsWindow(handle));
    page_lets_go(++id);
    EXPECT_TRUE(closed);
}

// After the user stayed, nothing the page does is the user's close: neither
// its window.close() nor a navigation of its own to a blank page; the
// user's next close asks the page again instead of ending at once.
TEST_F(WindowClosing, AfterADeclinedQuestionThePageCannotCloseTheWindow)
{
    user_closes();
    ASSERT_EQ(webview.script_runs.size(), 1u) << "the page was not asked";
    webview.script_runs.back()->Invoke(S_OK, L"null");
    beyond_a_double_click();
    if (webview.window_close_requested) webview.window_close_requested->Invoke(&webview, nullptr);
    navigation_starts(L"about:blank", 20);
    navigation_completes(20, TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    EXPECT_TRUE(IsWindow(handle)) << "the page's own close or navigation ended the window";
    user_closes();
    EXPECT_TRUE(IsWindow(handle)) << "taken as a second close of the same request";
    EXPECT_EQ(webview.navigations.size(), 2u);
}

// A page that does not answer (hung, or its question unanswered) never holds
// the window: a second close ends it without asking again. A double click
// on the close button is one request, and does not stack a second question.
TEST_F(WindowClosing, ASecondCloseEndsAPageThatDoesNotAnswer)
{
    user_closes();
    user_closes();
    EXPECT_TRUE(IsWindow(handle)) << "a double click skipped the page's question";
    EXPECT_EQ(webview.navigations.size(), 1u) << "asked twice";
    beyond_a_double_click();
    user_closes();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(webview.navigations.size(), 1u);
}

// The program's own end (an exit, the update hand-off) destroys the window,
// whatever the page is being asked.
TEST_F(WindowClosing, TheProgramsOwnEndIsNeverHeld)
{
    user_closes();
    ASSERT_TRUE(IsWindow(handle));
    window->destroy();
    EXPECT_TRUE(closed);
    EXPECT_EQ(webview.navigations.size(), 1u);
}

} // namespace
