/*
 * Checks the UTF-8 validator, the single-step decoder and the conversions to and from UTF-16. The
 * three have to agree on where an ill-formed sequence ends, since that decides how many
 * replacement characters a conversion writes.
 */
#include "webshell/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf8, WellFormedAndIllFormedSequences)
{
    // The sequences sit at the edges of each length and on both sides of the surrogate range:
    // U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000 and U+10FFFF.
    const std::string valid[] = {
        "", "plain", "a\0b"s, "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
        "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
    };
    for (const auto& text : valid) EXPECT_TRUE(webshell::is_valid_utf8(text)) << testing::PrintToString(text);

    const std::string invalid[] = {
        "\x80",             // continuation without a lead
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong
        "\xE0\x9F\xBF",     // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF0\x8F\xBF\xBF", // overlong
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", "\xFF", "\xE2\x82", "ok\xE2\x82", "\xF0\x90\x80",
    };
    for (const auto& text : invalid) EXPECT_FALSE(webshell::is_valid_utf8(text)) << testing::PrintToString(text);
}

// An ill-formed step spans the maximal subpart, so one U+FFFD stands for it.
TEST(Utf8, StepLengths)
{
    struct Case {
        std::string bytes;
        std::size_t length;
        bool valid;
    };
    // E2 82 could begin a character, so both bytes form one step and the "A" is left for the next.
    // A0 cannot follow ED, so that step ends after one byte. The literals are split before "A"
    // because a hex escape would take it as another digit.
    const Case cases[] = {
        {"A", 1, true},        {"\xC3\xA9x", 2, true}, {"\xE2\x82\xAC", 3, true}, {"\xF0\x9F\x98\x80", 4, true},
        {"\xE2\x82" "A", 2, false}, {"\xF0\x90\x80" "A", 3, false}, {"\xC0\x80", 1, false},
        {"\xED\xA0\x80", 1, false}, {"\x80\x80", 1, false},
    };
    for (const Case& c : cases) {
        const auto step = webshell::next_utf8_step(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.valid, c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, Utf16RoundTripsAndReplacements)
{
    const std::string text = "plain caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
    const std::u16string units = u"plain caf\u00E9 \u20AC \U0001F600 \U0010FFFF";
    EXPECT_EQ(webshell::utf8_to_utf16(text), units);
    EXPECT_EQ(webshell::utf16_to_utf8(units), text);

    const std::u16string unpaired[] = {{u'a', char16_t(0xD800)}, {char16_t(0xDC00), u'b'},
                                       {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}};
    const std::string expected[] = {"a\xEF\xBF\xBD", "\xEF\xBF\xBD" "b", "\xEF\xBF\xBD\xF0\x9F\x98\x80"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(webshell::utf16_to_utf8(unpaired[i]), expected[i]) << i;

    EXPECT_EQ(webshell::utf8_to_utf16("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
    // Explicit lengths keep the leading NUL, which must pass through as a character.
    EXPECT_EQ(webshell::utf8_to_utf16(std::string("\0x", 2)), std::u16string(u"\0x", 2));
}

} // namespace
