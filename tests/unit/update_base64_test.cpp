/*
 * Runs kelva::decode_base64 against a table of texts with their expected bytes, then against two
 * generated sweeps. The table fixes the lenient dialect: white space is skipped, missing padding
 * is accepted, and the first "=" ends the input. One sweep encodes byte strings with
 * support::encode_base64 and expects them back, the other puts single bytes into a valid text and
 * compares the result with kelva::base64_skipped.
 */
#include "update/base64.hpp"

#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string text;
    std::optional<std::string> bytes; // nullopt: refused
};
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << ::testing::PrintToString(row.text); }

class UpdateBase64 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UpdateBase64, DecodesLeniently)
{
    const auto& [text, bytes] = GetParam();
    EXPECT_EQ(kelva::decode_base64(text), bytes);
}

// "Q" gives no bytes because one character carries 6 bits, while "QU=JD" gives "A" from the 12
// bits before the "=". The s suffix keeps zero bytes, which would otherwise end the literal.
INSTANTIATE_TEST_SUITE_P(
    Vectors, UpdateBase64,
    ::testing::Values(
        DecodeCase{"QUJD", "ABC"}, DecodeCase{"QUI=", "AB"}, DecodeCase{"QUI", "AB"}, DecodeCase{"Q", ""},
        DecodeCase{"QU JD\n", "ABC"}, DecodeCase{"QUJD=!!", "ABC"}, DecodeCase{"", ""},
        DecodeCase{"\tQ\rU\nJ D ", "ABC"}, DecodeCase{"QUJDRA", "ABCD"}, DecodeCase{"QUJDREU", "ABCDE"},
        DecodeCase{"+/+/", "\xFB\xFF\xBF"}, DecodeCase{"AA==", "\0"s}, DecodeCase{"AAA", "\0\0"s},
        DecodeCase{"////", "\xFF\xFF\xFF"}, DecodeCase{"Q UJDQUJDQU", "ABCABCA"},
        // The first "=" ends the input, whatever follows it.
        DecodeCase{"=", ""}, DecodeCase{"=QUJD", ""}, DecodeCase{"QUJD=-_\xFF", "ABC"}, DecodeCase{"QU=JD", "A"},
        // Outside the alphabet before any "=".
        DecodeCase{"-", std::nullopt}, DecodeCase{"_", std::nullopt}, DecodeCase{"QU-J", std::nullopt},
        DecodeCase{"QU_J", std::nullopt}, DecodeCase{"QUJ\xC3\xA9", std::nullopt},
        DecodeCase{"QU\0JD"s, std::nullopt}, DecodeCase{"QUJD\v", std::nullopt}, DecodeCase{"QUJD\f", std::nullopt},
        DecodeCase{"QUJ*", std::nullopt}, DecodeCase{"\xFF", std::nullopt}, DecodeCase{"QUJD.", std::nullopt}));

TEST(UpdateBase64RoundTrip, EveryByteValueSurvives)
{
    std::string all_bytes;
    for (int value = 0; value < 256; ++value) all_bytes.push_back(static_cast<char>(value));
    for (std::size_t length = 0; length <= all_bytes.size(); ++length) {
        // Taking the tail makes even short pieces hold high values: length 1 is the byte 255.
        // Lengths 0 to 256 cover all three padding forms.
        const std::string piece = all_bytes.substr(all_bytes.size() - length);
        ASSERT_EQ(kelva::decode_base64(support::encode_base64(piece)), piece) << "length " << length;
    }
}

// What the page API is told the decoder skips is what it skips: every other
// character outside the alphabet is refused.
TEST(UpdateBase64Dialect, SkipsExactlyTheDeclaredWhiteSpace)
{
    // "=" is left out of the sweep too, as it neither gets skipped nor refused but ends the input.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if (alphabet.find(c) != std::string::npos) continue;
        const auto decoded = kelva::decode_base64("QU"s + c + "JD");
        if (kelva::base64_skipped.find(c) != std::string_view::npos)
            EXPECT_EQ(decoded, "ABC") << byte;
        else
            EXPECT_FALSE(decoded) << byte;
    }
}

} // namespace
