/*
 * Pins the exact text that an argument list becomes on a Windows command line. The full line
 * begins with the quoted program; the argument line leaves the program out.
 */
#include "os/command_line_quoting.hpp"

#include <gtest/gtest.h>

namespace {

// The Windows tests start a child with these and compare what it read back;
// this table pins the text itself on every system.
TEST(CommandLineQuoting, QuotesOnlyWhereTheReadersNeedIt)
{
    struct Case {
        std::string argument;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"\"", "\"\\\"\""},
        {"a\\b", "a\\b"},
        {"trailing\\", "trailing\\"},
        {"C:\\Program Files\\x\\", "\"C:\\Program Files\\x\\\\\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"%PATH%", "%PATH%"},
        {"^&|<>()", "^&|<>()"},
    };
    for (const Case& c : cases) {
        // The program is quoted even without a space in its path.
        EXPECT_EQ(kelva::windows_command_line({"C:\\p.exe", c.argument}), "\"C:\\p.exe\" " + c.quoted)
            << testing::PrintToString(c.argument);
    }
    EXPECT_EQ(kelva::windows_command_line({"C:\\Program Files\\p.exe", "/S", "/UPDATE", "/R"}),
              "\"C:\\Program Files\\p.exe\" /S /UPDATE /R");
}

TEST(CommandLineQuoting, ArgumentsAloneForTheConsentPrompt)
{
    EXPECT_EQ(kelva::windows_argument_line({"C:\\p.exe", "/S", "/UPDATE", "/R"}), "/S /UPDATE /R");
    EXPECT_EQ(kelva::windows_argument_line({"C:\\p.exe", "a b", ""}), "\"a b\" \"\"");
    EXPECT_EQ(kelva::windows_argument_line({"C:\\p.exe"}), "");
    EXPECT_EQ(kelva::windows_command_line({"C:\\p.exe"}), "\"C:\\p.exe\"");
}

TEST(CommandLineQuoting, ProgramWithAQuoteHasNoCommandLine)
{
    // No result, rather than an escaped quote, and the same for an empty list, which has no
    // program.
    EXPECT_FALSE(kelva::windows_command_line({"C:\\a\"b.exe"}));
    EXPECT_FALSE(kelva::windows_command_line({}));
}

} // namespace
