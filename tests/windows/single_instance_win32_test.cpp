#include "win32/w32_single_instance.hpp"

#include "second_start.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

bool pump_until(const bool& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG message;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done;
}

// A later start of the same identifier hands over to this process, which is
// asked to present its window; another identifier, or a start after this one
// let go, runs as the first.
TEST(SingleInstanceWin32, ASecondStartHandsOverToTheFirst)
{
    const std::wstring identifier = L"io.kelva.instance-test-" + std::to_wstring(GetCurrentProcessId());
    bool presented = false;
    {
        auto first = webshell::SingleInstance::claim(std::string(identifier.begin(), identifier.end()),
                                                     [&presented] { presented = true; });
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(kelva::test::start_again(identifier), 0u) << "the second start did not hand over";
        EXPECT_TRUE(pump_until(presented)) << "the first was not asked to present its window";
        EXPECT_EQ(kelva::test::start_again(identifier + L"-other"), 3u) << "another identifier's start handed over";
    }
    EXPECT_EQ(kelva::test::start_again(identifier), 3u) << "a start after the first ended handed over";
}

} // namespace
