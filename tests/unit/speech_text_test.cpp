#include "speech/speech_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct CutCase {
    std::string name;
    std::string text;
    std::size_t count;
    std::string kept;
};
void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class SpeechTextCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SpeechTextCut, KeepsTheFirstScalarValues)
{
    EXPECT_EQ(kelva::first_scalar_values(GetParam().text, GetParam().count), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpeechTextCut,
    ::testing::Values(CutCase{"Empty", "", 400, ""}, CutCase{"Shorter", "hello", 400, "hello"},
                      CutCase{"ExactlyAtLimit", repeated("a", 400), 400, repeated("a", 400)},
                      CutCase{"AsciiLonger", repeated("a", 450), 400, repeated("a", 400)},
                      CutCase{"TwoByteLetters", repeated("\u0633", 450), 400, repeated("\u0633", 400)},
                      CutCase{"ThreeByteLetters", repeated("\u20ac", 401), 400, repeated("\u20ac", 400)},
                      // Outside the Basic Multilingual Plane: one scalar value, four bytes.
                      CutCase{"AstralCountsAsOne", repeated("\U0001F600", 450), 400, repeated("\U0001F600", 400)},
                      CutCase{"MixedWidths", repeated("a\u00e9\u20ac\U0001F600", 101), 400,
                              repeated("a\u00e9\u20ac\U0001F600", 100)},
                      CutCase{"CutNeverSplitsACharacter", "ab\U0001F600cd", 3, "ab\U0001F600"},
                      CutCase{"ZeroKeepsNothing", "abc", 0, ""}),
    [](const auto& info) { return info.param.name; });

struct BlankCase {
    std::string name;
    std::string text;
    bool white_space_only;
};
void PrintTo(const BlankCase& row, std::ostream* out) { *out << row.name; }

class SpeechTextBlank : public ::testing::TestWithParam<BlankCase> {};

TEST_P(SpeechTextBlank, TellsWhiteSpaceFromText)
{
    EXPECT_EQ(kelva::is_white_space_only(GetParam().text), GetParam().white_space_only);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpeechTextBlank,
    ::testing::Values(BlankCase{"Empty", "", true}, BlankCase{"SpacesAndLineBreaks", "  \n\r\n \t\v\f ", true},
                      BlankCase{"NextLineAndNoBreakSpace", "\u0085\u00a0", true},
                      BlankCase{"WideSpaces", "\u1680\u2000\u2005\u200a\u202f\u205f\u3000", true},
                      BlankCase{"LineAndParagraphSeparators", "\u2028\u2029", true},
                      BlankCase{"Letter", "a", false}, BlankCase{"LetterBetweenSpaces", " \u3000x\n", false},
                      BlankCase{"LetterAfterLongWhiteSpace", repeated(" ", 500) + ".", false},
                      // Invisible, but not white space.
                      BlankCase{"ZeroWidthSpace", "\u200b", false}, BlankCase{"ByteOrderMark", "\ufeff", false},
                      BlankCase{"NullCharacter", std::string(1, '\0'), false},
                      BlankCase{"ControlCharacter", "\x1f", false},
                      // Bytes that decode near white space values must not be taken for them.
                      BlankCase{"ThreeByteNearSpaces", "\u2020", false}, BlankCase{"TwoByteNearNextLine", "\u0086", false},
                      BlankCase{"AstralLetter", " \U0001F600 ", false}),
    [](const auto& info) { return info.param.name; });

} // namespace
