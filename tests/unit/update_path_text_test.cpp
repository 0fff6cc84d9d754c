#include "update/path_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct TextCase {
    std::string bytes;
    std::string text;
};
void PrintTo(const TextCase& row, std::ostream* out) { *out << ::testing::PrintToString(row.bytes); }

class UpdatePathText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UpdatePathText, ReplacesEachIllFormedPart)
{
    EXPECT_EQ(kelva::to_valid_utf8(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UpdatePathText,
    ::testing::Values(TextCase{"/tmp/kelva-update/a.deb", "/tmp/kelva-update/a.deb"},
                      TextCase{"caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80", "caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
                      TextCase{"a\xFF" "b", "a" + fffd + "b"},
                      TextCase{"\xE2\x82/", fffd + "/"},          // cut short
                      TextCase{"\xE2\x82", fffd},                 // cut short at the end
                      TextCase{"\xC0\xAF", fffd + fffd},          // overlong
                      TextCase{"\xE0\x80\xAF", fffd + fffd + fffd}, // overlong
                      TextCase{"\xED\xA0\x80", fffd + fffd + fffd}, // surrogate
                      TextCase{"\xED\x9F\xBF", "\xED\x9F\xBF"},   // last code point before the surrogates
                      TextCase{"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      TextCase{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
                      TextCase{"\x80x", fffd + "x"},              // lone continuation
                      TextCase{"\xF0\x9F\x98" "x", fffd + "x"}));

#ifdef _WIN32
// Windows names are UTF-16; an unpaired surrogate is the one thing UTF-8 cannot carry.
TEST(UpdatePathTextOfPath, ConvertsUtf16Names)
{
    EXPECT_EQ(kelva::path_text(std::filesystem::path(L"C:\\Users\\me") / L"kelva-update" / L"Setup2.0.EXE"),
              "C:\\Users\\me\\kelva-update\\Setup2.0.EXE");
    EXPECT_EQ(kelva::path_text(std::filesystem::path(L"C:\\caf\u00E9\\\U0001F600.msi")),
              "C:\\caf\xC3\xA9\\\xF0\x9F\x98\x80.msi");
    const std::wstring lone{L'a', wchar_t(0xD800), L'b'};
    EXPECT_EQ(kelva::path_text(std::filesystem::path(lone)), "a" + fffd + "b");
    EXPECT_EQ(kelva::path_argument(std::filesystem::path(L"C:\\Program Files\\x\u00E9.exe")),
              "C:\\Program Files\\x\xC3\xA9.exe");
}
#else
TEST(UpdatePathTextOfPath, KeepsValidPathsAsTheyAre)
{
    EXPECT_EQ(kelva::path_text(std::filesystem::path("/tmp") / "kelva-update" / "Setup2.0.EXE"),
              "/tmp/kelva-update/Setup2.0.EXE");
    EXPECT_EQ(kelva::path_text(std::filesystem::path("/t\xFEmp/x.deb")), "/t" + fffd + "mp/x.deb");
    // A child gets the name's own bytes, whatever they are.
    EXPECT_EQ(kelva::path_argument(std::filesystem::path("/t\xFEmp/x.deb")), "/t\xFEmp/x.deb");
}
#endif

} // namespace
