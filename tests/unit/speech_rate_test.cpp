#include "speech/speech_rate.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct RateCase {
    float rate;
    std::string argument;
};
void PrintTo(const RateCase& row, std::ostream* out) { *out << row.rate; }

class SpeechRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SpeechRate, MapsToTheEngineScale) { EXPECT_EQ(kelva::engine_rate_argument(GetParam().rate), GetParam().argument); }

INSTANTIATE_TEST_SUITE_P(
    PageRates, SpeechRate,
    ::testing::Values(RateCase{1.0f, "0"}, RateCase{0.1f, "-90"}, RateCase{0.0f, "-90"}, RateCase{-1.0f, "-90"},
                      RateCase{-1e10f, "-90"}, RateCase{-std::numeric_limits<float>::infinity(), "-90"},
                      RateCase{0.05f, "-90"}, RateCase{0.5f, "-50"}, RateCase{1.5f, "50"}, RateCase{2.0f, "100"},
                      RateCase{2.5f, "100"}, RateCase{1e10f, "100"},
                      RateCase{std::numeric_limits<float>::infinity(), "100"},
                      // Single precision lands these on the other side of .5 than double would.
                      RateCase{1.135f, "13"}, RateCase{1.065f, "7"},
                      // Exact halves go away from zero, never to even.
                      RateCase{0.115f, "-89"}, RateCase{1.125f, "13"}, RateCase{0.875f, "-13"},
                      // Just under a half either side of zero: no "-0".
                      RateCase{1.005f, "0"}, RateCase{0.995f, "0"}, RateCase{1.994f, "99"}, RateCase{0.104f, "-90"}));

} // namespace
