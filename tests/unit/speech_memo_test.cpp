#include "speech/availability_memo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Lets both threads go at once. A mutex and a condition variable rather than
// the standard latch, whose wait hangs now and then in the Windows build under Wine.
class StartGate {
public:
    explicit StartGate(int expected) : waiting_(expected) {}
    void arrive_and_wait()
    {
        std::unique_lock guard(lock_);
        if (--waiting_ == 0) {
            opened_.notify_all();
            return;
        }
        opened_.wait(guard, [&] { return waiting_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    int waiting_;
};

class SpeechMemoFirstAnswer : public ::testing::TestWithParam<bool> {};

TEST_P(SpeechMemoFirstAnswer, StaysWithoutAskingAgain)
{
    bool engine_present = GetParam();
    int lookups = 0;
    kelva::AvailabilityMemo memo([&] {
        ++lookups;
        return engine_present;
    });
    EXPECT_EQ(memo.answer(), GetParam());
    engine_present = !engine_present;
    EXPECT_EQ(memo.answer(), GetParam());
    EXPECT_EQ(memo.answer(), GetParam());
    EXPECT_EQ(lookups, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, SpeechMemoFirstAnswer, ::testing::Bool());

TEST(SpeechMemoRace, OverlappingFirstCallsGiveTheirOwnAnswersAndThenOneStays)
{
    for (int round = 0; round < 2000; ++round) {
        // The first lookup finds the engine, a second one (if the calls overlap) does not.
        std::atomic<int> lookups{0};
        kelva::AvailabilityMemo memo([&] { return lookups.fetch_add(1) == 0; });
        StartGate start(2);
        bool first = false;
        bool second = false;
        std::thread a([&] {
            start.arrive_and_wait();
            first = memo.answer();
        });
        std::thread b([&] {
            start.arrive_and_wait();
            second = memo.answer();
        });
        a.join();
        b.join();

        const int lookups_run = lookups.load();
        ASSERT_TRUE(lookups_run == 1 || lookups_run == 2) << "round " << round << ": " << lookups_run;
        if (lookups_run == 1) {
            EXPECT_TRUE(first && second) << "round " << round;
        } else {
            EXPECT_NE(first, second) << "round " << round;
        }
        const bool stored = memo.answer();
        EXPECT_TRUE(stored == first || stored == second) << "round " << round;
        EXPECT_EQ(memo.answer(), stored) << "round " << round;
        EXPECT_EQ(lookups.load(), lookups_run) << "round " << round;
    }
}

} // namespace
