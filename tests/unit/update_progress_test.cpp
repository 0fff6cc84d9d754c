#include "update/progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

struct PercentCase {
    std::uint64_t received;
    std::uint64_t total;
    int percent;
};

void PrintTo(const PercentCase& row, std::ostream* out) { *out << row.received << "/" << row.total; }

class UpdateProgressPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(UpdateProgressPercent, RoundsHalvesUpAndCapsAtHundred)
{
    EXPECT_EQ(kelva::progress_percent(GetParam().received, GetParam().total), GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateProgressPercent,
    ::testing::Values(PercentCase{0, 0, -1}, PercentCase{5, 0, -1}, PercentCase{most, 0, -1}, PercentCase{1, 400, 0},
                      PercentCase{1, 200, 1}, PercentCase{1, 8, 13}, PercentCase{3, 8, 38}, PercentCase{2, 3, 67},
                      PercentCase{1, 3, 33}, PercentCase{199, 200, 100}, PercentCase{300, 200, 100},
                      PercentCase{0, 5, 0}, PercentCase{5, 5, 100}, PercentCase{most, 1, 100},
                      PercentCase{1, most, 0}, PercentCase{most, most, 100}));

TEST(UpdateProgressPayload, KeysInOrderWithWholeNumbers)
{
    EXPECT_EQ(kelva::progress_payload(1, 8).dump(), R"({"received":1,"total":8,"percent":13})");
    EXPECT_EQ(kelva::progress_payload(7, 0).dump(), R"({"received":7,"total":0,"percent":-1})");
    EXPECT_EQ(kelva::progress_payload(most, 2).dump(),
              R"({"received":18446744073709551615,"total":2,"percent":100})");
}

} // namespace
