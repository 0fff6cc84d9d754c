// The exit after a hand-off waits in the application's state: it comes after
// its delay, and a state that goes first takes the wait with it, so no thread
// is left to call a handle that is gone.

#include "update/delayed_exit.hpp"

#include "webshell/managed_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Its state can go before the handle does, as the layer's does at the end of a run.
struct Handle : webshell::AppHandle {
    std::unique_ptr<webshell::ManagedState> managed = std::make_unique<webshell::ManagedState>();
    std::atomic<int> exits{0};
    std::atomic<int> last_code{-1};

    void emit(std::string_view, const webshell::Json&) override {}
    void exit(int code) override
    {
        last_code = code;
        ++exits;
    }
    webshell::ManagedState& state() override { return *managed; }
};

TEST(DelayedExit, ComesAfterItsDelayWithItsCode)
{
    Handle app;
    const auto asked = std::chrono::steady_clock::now();
    kelva::exit_after(app, 50ms, 3);
    kelva::exit_after(app, 50ms, 3);
    const auto deadline = asked + 10s;
    while (app.exits < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(app.exits, 2) << "each hand-off asks once";
    EXPECT_EQ(app.last_code, 3);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 50ms);
    app.managed.reset();
}

TEST(DelayedExit, AStateThatGoesFirstDropsTheWaitAtOnce)
{
    Handle app;
    kelva::exit_after(app, 60s, 0);
    const auto dropped = std::chrono::steady_clock::now();
    app.managed.reset();
    // Not a timing goal: a wait that was not dropped would hold this for a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, 30s);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(app.exits, 0);
}

} // namespace
