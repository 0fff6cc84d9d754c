/*
 * Drives real windows and the real message queue of the test's thread, so it needs a desktop on
 * which windows can be made. The fixture makes a hidden window, each test changes it and pumps
 * messages until the effects have arrived, and teardown destroys it unless it has closed already.
 * The queue tests run their own message loop, which ends when a posted task asks it to quit.
 */
#include "core/main_queue.hpp"
#include "win32/w32_window.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

webshell::WindowOptions main_window_options()
{
    webshell::WindowOptions options;
    options.label = "main";
    // Holds two-, three- and four-byte UTF-8; the last needs a surrogate pair in UTF-16, so
    // reading the title back tests the conversion both ways.
    options.title = "Greeter \xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x98\x80";
    options.inner_size = {1280, 800};
    options.min_inner_size = webshell::Size{480, 360};
    options.maximized = true;
    return options;
}

// Runs the messages that are waiting, and those they cause.
void pump_for(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        // PeekMessageW does not block, and it also removes a WM_QUIT, so one left by closing a
        // window does not end the loop of a later test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(5ms);
    }
}

TEST(WindowSizes, OuterSizeHoldsTheScaledClientArea)
{
    // 96 dpi is a scale of one. At 144 the client area is 720 by 540, and the outer size must
    // exceed both because the frame and caption come on top.
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        const webshell::Size outer = webshell::outer_size_for({480, 360}, dpi, WS_OVERLAPPEDWINDOW, 0);
        EXPECT_GT(outer.width, 480 * static_cast<int>(dpi) / 96) << dpi;
        EXPECT_GT(outer.height, 360 * static_cast<int>(dpi) / 96) << dpi;
    }
}

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        bool* closed = &closed_;
        window_ = webshell::TopWindow::create(main_window_options(), [closed] { *closed = true; });
        if (window_ == nullptr) {
            // Where windows are expected to work, setting this variable turns the skip into a
            // failure, whatever its value.
            if (std::getenv("WEBSHELL_WINDOW_TESTS_REQUIRED") != nullptr) FAIL() << "no window could be made";
            GTEST_SKIP() << "no display for windows (Wine needs an X server)";
        }
    }
    void TearDown() override
    {
        // Teardown runs after a skipped setup too, hence the null check. A window that has
        // reported its closing must not be destroyed again.
        if (window_ != nullptr && !closed_) window_->destroy();
        // Lets the remaining messages run while closed_, which the callback writes to, still
        // exists.
        pump_for(50ms);
    }
    webshell::TopWindow* window_ = nullptr;
    bool closed_ = false;
};

TEST_F(WindowHost, TitleIconsAndMaximizedStart)
{
    EXPECT_EQ(window_->title(), main_window_options().title);
    EXPECT_NE(SendMessageW(window_->handle(), WM_GETICON, ICON_BIG, 0), 0) << "icon group 32512 not loaded";
    EXPECT_NE(SendMessageW(window_->handle(), WM_GETICON, ICON_SMALL, 0), 0);
    // Maximizing is put off until show(), although the options ask for it.
    EXPECT_FALSE(window_->is_maximized());
    window_->show();
    pump_for(200ms);
    EXPECT_TRUE(window_->is_maximized());
}

TEST_F(WindowHost, NeverSmallerThanTheMinimumClientArea)
{
    // Shown directly, since show() would maximize the window and this test needs a normal one to
    // shrink.
    ShowWindow(window_->handle(), SW_SHOWNORMAL);
    pump_for(100ms);
    SetWindowPos(window_->handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(200ms);
    RECT client{};
    GetClientRect(window_->handle(), &client);
    // The minimum is in unscaled units: at 144 dpi a width of 480 means 720 pixels.
    const UINT dpi = GetDpiForWindow(window_->handle());
    EXPECT_GE(client.right - client.left, MulDiv(480, static_cast<int>(dpi), 96));
    EXPECT_GE(client.bottom - client.top, MulDiv(360, static_cast<int>(dpi), 96));
}

TEST_F(WindowHost, ClosingTheWindowTellsTheHost)
{
    window_->show();
    pump_for(50ms);
    SendMessageW(window_->handle(), WM_CLOSE, 0, 0);
    pump_for(50ms);
    EXPECT_TRUE(closed_);
}

// The exit path: a request from another thread reaches the UI thread through
// the queue, which closes the window and leaves the message loop with the code.
TEST(MainQueueWin32, TasksFromOtherThreadsRunInOrderOnTheUiThread)
{
    webshell::MainQueue queue;
    const DWORD ui_thread = GetCurrentThreadId();
    std::vector<int> order;
    bool all_on_ui = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(queue.post([&, i] {
                // Tasks write these variables without a lock, which holds as long as they run on
                // the one UI thread; i is copied because the loop moves on.
                order.push_back(i);
                all_on_ui = all_on_ui && GetCurrentThreadId() == ui_thread;
            }));
        // Leaves the loop idle in GetMessageW, so the next post has to wake it.
        std::this_thread::sleep_for(900ms);
        // PostQuitMessage acts on the calling thread, so it must run as a task and not here in the
        // poster.
        queue.post([] { PostQuitMessage(7); });
    });
    const auto started = std::chrono::steady_clock::now();
    MSG message;
    int code = -1;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    code = static_cast<int>(message.wParam);
    const auto waited = std::chrono::steady_clock::now() - started;
    poster.join();
    EXPECT_EQ(code, 7);
    EXPECT_GE(waited, 900ms);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(all_on_ui);
}

// One batch, one wake-up: a task that throws must not cost the tasks posted
// after it in the same batch.
TEST(MainQueueWin32, ThrowingTaskKeepsTheRestOfItsBatch)
{
    webshell::MainQueue queue;
    std::vector<int> ran;
    // Posted before the loop runs, so that all of them wait for one drain.
    ASSERT_TRUE(queue.post([&] { ran.push_back(1); }));
    ASSERT_TRUE(queue.post([] { throw std::runtime_error("task failed"); }));
    ASSERT_TRUE(queue.post([&] { ran.push_back(3); }));
    // Not a std::exception, so a handler for that type alone would not be enough.
    ASSERT_TRUE(queue.post([] { throw 42; }));
    // Ends the loop below, so it must be posted last and must survive both throws before it.
    ASSERT_TRUE(queue.post([&] {
        ran.push_back(5);
        PostQuitMessage(0);
    }));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 5}));
}

} // namespace
