// The budget of bytes that call bodies hold at once.

// The budget is private to the web-view layer; this test drives it directly.
#include "core/body_budget.hpp"

#include <gtest/gtest.h>

namespace {

using webshell::BodyBudget;

TEST(BodyBudget, YoungerBodiesWaitPastTheLimitWhileTheOldestAlwaysGoesOn)
{
    BodyBudget budget(100);
    const auto oldest = budget.enter();
    const auto middle = budget.enter();
    const auto youngest = budget.enter();

    EXPECT_TRUE(budget.try_grow(middle, 60));
    EXPECT_TRUE(budget.try_grow(youngest, 40));
    EXPECT_FALSE(budget.try_grow(youngest, 1)) << "a younger body grew past the limit";
    EXPECT_TRUE(budget.try_grow(oldest, 500)) << "the oldest body must never wait";
    EXPECT_EQ(budget.held(), 600u);

    budget.leave(oldest);
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_TRUE(budget.try_grow(middle, 1000)) << "the next oldest takes its place";
    EXPECT_FALSE(budget.try_grow(youngest, 1));
    budget.leave(middle);
    EXPECT_TRUE(budget.try_grow(youngest, 60));

    budget.leave(youngest);
    budget.leave(youngest); // twice is harmless
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_FALSE(budget.try_grow(youngest, 1)) << "a body that left cannot grow";
}

} // namespace
