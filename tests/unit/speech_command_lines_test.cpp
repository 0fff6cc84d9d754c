#include "speech/engine_command_lines.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

TEST(SpeechCommandLines, LookupAsksWhichQuietly)
{
    const kelva::ChildSpec lookup = kelva::engine_lookup_command();
    EXPECT_EQ(lookup.argv, (Argv{"which", "spd-say"}));
    EXPECT_EQ(lookup.output, kelva::ChildOutput::null_device);
}

TEST(SpeechCommandLines, CancelIsTheOptionAloneWithStreamsInherited)
{
    const kelva::ChildSpec cancel = kelva::engine_cancel_command();
    EXPECT_EQ(cancel.argv, (Argv{"spd-say", "-C"}));
    EXPECT_EQ(cancel.output, kelva::ChildOutput::inherit);
}

struct SpeakCase {
    std::string name;
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Argv argv;
};
void PrintTo(const SpeakCase& row, std::ostream* out) { *out << row.name; }

class SpeechSpeakCommand : public ::testing::TestWithParam<SpeakCase> {};

TEST_P(SpeechSpeakCommand, RateThenLanguageThenTextAfterTheMarker)
{
    const kelva::ChildSpec speak = kelva::engine_speak_command(GetParam().text, GetParam().lang, GetParam().rate);
    EXPECT_EQ(speak.argv, GetParam().argv);
    EXPECT_EQ(speak.output, kelva::ChildOutput::null_device);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SpeechSpeakCommand,
    ::testing::Values(
        SpeakCase{"NoLanguage", "hi", std::nullopt, 1.0f, {"spd-say", "-r", "0", "--", "hi"}},
        SpeakCase{"RegionAfterHyphen", "hi", "fa-IR", 1.0f, {"spd-say", "-r", "0", "-l", "fa", "--", "hi"}},
        SpeakCase{"RegionAfterUnderscore", "hi", "en_US", 1.0f, {"spd-say", "-r", "0", "-l", "en", "--", "hi"}},
        SpeakCase{"PrimaryOnly", "hi", "de", 1.0f, {"spd-say", "-r", "0", "-l", "de", "--", "hi"}},
        SpeakCase{"FirstSeparatorWins", "hi", "zh_Hant-TW", 1.0f, {"spd-say", "-r", "0", "-l", "zh", "--", "hi"}},
        SpeakCase{"CaseKept", "hi", "PT-br", 1.0f, {"spd-say", "-r", "0", "-l", "PT", "--", "hi"}},
        SpeakCase{"EmptyLanguage", "hi", "", 1.0f, {"spd-say", "-r", "0", "-l", "", "--", "hi"}},
        SpeakCase{"LeadingHyphen", "hi", "-x", 1.0f, {"spd-say", "-r", "0", "-l", "", "--", "hi"}},
        SpeakCase{"RateNumber", "hi", std::nullopt, 0.5f, {"spd-say", "-r", "-50", "--", "hi"}},
        SpeakCase{"TextLikeAnOption", "-C now", "de", 2.0f, {"spd-say", "-r", "100", "-l", "de", "--", "-C now"}},
        SpeakCase{"TextKeptUntrimmed", "  two\nlines  ", std::nullopt, 1.0f,
                  {"spd-say", "-r", "0", "--", "  two\nlines  "}}),
    [](const auto& info) { return info.param.name; });

} // namespace
