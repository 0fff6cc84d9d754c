#include "webshell/dialog_words.hpp"

#include <gtest/gtest.h>

namespace {

using webshell::dialog_text;

TEST(DialogWords, EachMarkerIsReplacedWhereverItStandsAndNamesStayAsTheyAre)
{
    const struct {
        const char* text;
        const char* name;
        const char* other;
        const char* expected;
    } rows[] = {
        {"Open with {name}?", "Viewer", "", "Open with Viewer?"},
        {"{name} / {name}", "x", "", "x / x"},
        {"{name} as {other}", "a.pdf", "a (1).pdf", "a.pdf as a (1).pdf"},
        // A file's name is the page's: a marker in it is not replaced again.
        {"{name} as {other}", "{other}", "b", "{other} as b"},
        {"{unknown} {", "x", "y", "{unknown} {"},
        {"", "x", "y", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(dialog_text(row.text, row.name, row.other), row.expected) << row.text;
}

TEST(DialogWords, TheNeutralWordsNameWhatTheyAreAbout)
{
    const auto& words = webshell::neutral_dialog_words();
    EXPECT_EQ(dialog_text(words.open_outside, "Mail"), "Open this address with Mail?");
    EXPECT_EQ(dialog_text(words.saved_as, "a.pdf", "a (1).pdf"), "\u201Ca.pdf\u201D was saved as \u201Ca (1).pdf\u201D.");
}

} // namespace
