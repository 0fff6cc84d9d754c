/*
 * Checks how locale names become an ordered list of dictionary names, with fa_IR and en_US added
 * at the end unless already present.
 */
#include "core/spelling_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> languages(std::vector<std::string_view> locales)
{
    return webshell::spelling_languages(locales);
}

TEST(SpellingLanguages, TheUsersLanguagesFirstThenPersianAndEnglish)
{
    struct Row {
        std::vector<std::string_view> locales;
        std::vector<std::string> expected;
    };
    // The encoding is cut off, so "ast_ES.UTF-8" gives "ast_ES", and a name that comes up twice is
    // kept at its first place. Names that pass have two or three small letters, optionally
    // followed by an underscore and two capitals; "C", "POSIX" and empty entries drop out.
    const Row rows[] = {
        // As the C library lists them for LANG=de_DE.UTF-8.
        {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de", "fa_IR", "en_US"}},
        {{"fa_IR.UTF-8", "fa_IR", "fa", "C"}, {"fa_IR", "fa", "en_US"}},
        {{"en_US.UTF-8", "en_US", "en", "C"}, {"en_US", "en", "fa_IR"}},
        {{"sr_RS@latin", "sr_RS", "sr", "ast_ES.UTF-8"}, {"sr_RS", "sr", "ast_ES", "fa_IR", "en_US"}},
        {{"C", "POSIX", ""}, {"fa_IR", "en_US"}},
        {{}, {"fa_IR", "en_US"}},
        // Whatever an environment variable holds never reaches the engine as a name.
        {{"../../etc/passwd", "de_de", "DE_DE", "d", "deut_DE", "de_DEU", "de_", "_DE", "de-DE", "de_DE x", "de\n"},
         {"fa_IR", "en_US"}},
    };
    for (const auto& row : rows) EXPECT_EQ(languages(row.locales), row.expected) << testing::PrintToString(row.locales);
}

} // namespace
