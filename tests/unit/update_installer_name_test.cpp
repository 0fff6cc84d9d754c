/*
 * Checks how a file name sent by a page becomes an installer name, and how its ending selects the
 * installer kind. Rows built by accepted() and refused() go through clean_installer_name, which
 * returns either the cleaned name or an error text. The suites show the order of its steps:
 * directories go first, then foreign characters and outer dots, and only the remainder is judged
 * by length and ending. A second table calls installer_kind_of directly.
 */
#include "update/installer_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct NameCase {
    std::string filename;
    std::string outcome; // the cleaned name, or the error text
    bool accepted;
};

// The quotes make empty names and names of spaces visible in a failure.
void PrintTo(const NameCase& row, std::ostream* out) { *out << '"' << row.filename << '"'; }

NameCase accepted(std::string filename, std::string name) { return {std::move(filename), std::move(name), true}; }
NameCase refused(std::string filename, std::string text) { return {std::move(filename), std::move(text), false}; }

const std::string bad_name = "bad installer name";
const std::string bad_kind = "unsupported installer kind";

class UpdateInstallerName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UpdateInstallerName, CleansToOneSafeComponent)
{
    const NameCase& row = GetParam();
    const auto cleaned = kelva::clean_installer_name(row.filename);
    if (row.accepted) {
        ASSERT_TRUE(cleaned.has_value()) << cleaned.error();
        EXPECT_EQ(*cleaned, row.outcome);
    } else {
        ASSERT_FALSE(cleaned.has_value()) << *cleaned;
        EXPECT_EQ(cleaned.error(), row.outcome);
    }
}

// Both separators count on every platform and the last one of either sort decides. A name that
// ends in one has nothing left, even "setup.exe/".
INSTANTIATE_TEST_SUITE_P(
    Directories, UpdateInstallerName,
    ::testing::Values(accepted("setup.exe", "setup.exe"), accepted("C:\\Downloads\\Setup 2.0.EXE", "Setup2.0.EXE"),
                      accepted("../../x/app.AppImage", "app.AppImage"), accepted("a\\b/c.deb", "c.deb"),
                      accepted("a/b\\c.deb", "c.deb"), refused("dir/", bad_name), refused("dir\\", bad_name),
                      refused("setup.exe/", bad_name), refused("//", bad_name)));

// Bytes outside ASCII are dropped singly, so an accented letter vanishes whole. The last row keeps
// ".msi", loses the dot as well and fails on its kind. Some literals are split because a following
// "c", "d" or "a" would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Characters, UpdateInstallerName,
    ::testing::Values(accepted("shell_1.2_amd64.deb", "shell_1.2_amd64.deb"), accepted("my-app.msi", "my-app.msi"),
                      accepted("\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.deb", "ncd.deb"),
                      accepted("in\0st\xFF" "all;$(x).exe"s, "installx.exe"), accepted("a b\tc.deb", "abc.deb"),
                      refused("", bad_name), refused("   ", bad_name), refused("\xE2\x82\xAC\xE2\x82\xAC", bad_name),
                      refused("\xC3\xB1\xC3\xA7\xC3\xBC.msi", bad_kind)));

// "...exe" is trimmed to "exe", which is a name but has no ending, hence bad_kind; "..." leaves
// nothing, hence bad_name.
INSTANTIATE_TEST_SUITE_P(
    Dots, UpdateInstallerName,
    ::testing::Values(accepted("..setup.exe..", "setup.exe"), accepted(".hidden.deb", "hidden.deb"),
                      refused("...", bad_name), refused(".", bad_name), refused("...exe", bad_kind),
                      refused(".deb", bad_kind), accepted("setup.exe.", "setup.exe")));

// The last ending decides, in any case, and the spelling is kept.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateInstallerName,
    ::testing::Values(accepted("x.DeB", "x.DeB"), accepted("X.APPIMAGE", "X.APPIMAGE"),
                      accepted("setup.txt.exe", "setup.txt.exe"), refused("setup.exe.txt", bad_kind),
                      refused("setup", bad_kind), refused("setup.tar.gz", bad_kind), refused("setupexe", bad_kind)));

// The limit is 128 characters: 124 plus ".exe" passes, 125 plus ".exe" does not. It applies to the
// cleaned name, so 300 spaces, outer dots or a directory of 200 characters do not count.
INSTANTIATE_TEST_SUITE_P(
    Length, UpdateInstallerName,
    ::testing::Values(accepted(std::string(124, 'a') + ".exe", std::string(124, 'a') + ".exe"),
                      refused(std::string(125, 'a') + ".exe", bad_name),
                      accepted(std::string(300, ' ') + std::string(124, 'a') + ".exe", std::string(124, 'a') + ".exe"),
                      accepted(std::string(60, '.') + std::string(124, 'a') + ".exe" + std::string(60, '.'),
                               std::string(124, 'a') + ".exe"),
                      refused(std::string(200, 'a') + "/" + std::string(125, 'a') + ".exe", bad_name),
                      accepted(std::string(200, 'a') + "/" + std::string(124, 'a') + ".exe",
                               std::string(124, 'a') + ".exe")));

struct KindCase {
    std::string name;
    // nullopt means that the ending names no known kind.
    std::optional<kelva::InstallerKind> kind;
};
void PrintTo(const KindCase& row, std::ostream* out) { *out << row.name; }

class UpdateInstallerKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(UpdateInstallerKind, ToldByEndingInAnyCase)
{
    EXPECT_EQ(kelva::installer_kind_of(GetParam().name), GetParam().kind);
}

// The dot is part of the ending, so "exe" alone has no kind. Nothing is trimmed here: "x.exe "
// with its space is not recognised, so callers need the cleaned name.
INSTANTIATE_TEST_SUITE_P(
    Endings, UpdateInstallerKind,
    ::testing::Values(KindCase{"SETUP.EXE", kelva::InstallerKind::windows_program},
                      KindCase{"p.Msi", kelva::InstallerKind::windows_package},
                      KindCase{"app.AppImage", kelva::InstallerKind::appimage},
                      KindCase{"s.deb", kelva::InstallerKind::debian_package}, KindCase{"x.appimage.deb", kelva::InstallerKind::debian_package},
                      KindCase{"exe", std::nullopt}, KindCase{"x.ex", std::nullopt}, KindCase{"", std::nullopt},
                      KindCase{"x.exe ", std::nullopt}));

} // namespace
