/*
 * Checks which directory an application's identifier leads to, and how that directory is made,
 * tightened or refused on disk. The first test only compares computed paths. The others run the
 * creating call in a temporary root, then read modes and contents back with stat. All of them
 * steer the code through HOME and XDG_DATA_HOME, which belong to the whole process, so each test
 * sets them through scoped guards.
 */
#include "posix/data_directory.hpp"

#include "support/test_surroundings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using support::ScopedEnv;
using support::TempDirectory;

// Gives the permission bits together with setuid, setgid and sticky, so a comparison with 0700
// also fails when one of those is set.
unsigned mode_of(const std::filesystem::path& path)
{
    // Zeroed because EXPECT_EQ does not stop the function: after a failed stat the mode returned
    // is 0, not garbage.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(DataDirectory, FollowsTheBaseDirectoryRules)
{
    TempDirectory home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", ""); // restored afterwards
    struct Row {
        // nullopt unsets the variable, while an empty string sets it to nothing. The two are
        // different states of the environment but must give the same fallback.
        std::optional<std::string> data_home;
        std::string identifier;
        std::string expected; // relative to home; "" for none
    };
    const std::string fallback = ".local/share/io.example.app";
    // The first three rows fall back under HOME because the base is unset, empty or not absolute.
    // The last five identifiers are not a single plain directory name: "../escape" joined to the
    // base would land in .local/escape, beside share, so no path at all may come back.
    const Row rows[] = {
        {std::nullopt, "io.example.app", fallback},
        {"", "io.example.app", fallback},
        {"relative/data", "io.example.app", fallback},
        {home.path().string() + "/xdg", "io.example.app", "xdg/io.example.app"},
        {std::nullopt, "", ""},
        {std::nullopt, ".", ""},
        {std::nullopt, "..", ""},
        {std::nullopt, "../escape", ""},
        {std::nullopt, "a/b", ""},
    };
    for (const auto& row : rows) {
        if (row.data_home)
            ::setenv("XDG_DATA_HOME", row.data_home->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        const auto path = webshell::data_directory_path(row.identifier);
        if (row.expected.empty())
            EXPECT_TRUE(path.empty()) << row.identifier << " gave " << path;
        else
            EXPECT_EQ(path, home.path() / row.expected) << row.data_home.value_or("(unset)");
    }
}

TEST(DataDirectory, IsCreatedPrivateWithPrivateParents)
{
    TempDirectory root;
    // Neither "new" nor "share" exists yet, so the call has to make three levels, and the mode of
    // each is checked below.
    ScopedEnv data_env("XDG_DATA_HOME", (root.path() / "new" / "share").string());
    const auto made = webshell::ensure_data_directory("io.example.app");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, root.path() / "new" / "share" / "io.example.app");
    EXPECT_EQ(mode_of(*made), 0700u);
    EXPECT_EQ(mode_of(root.path() / "new"), 0700u);
    EXPECT_EQ(mode_of(root.path() / "new" / "share"), 0700u);
    // A second run finds it as it was.
    ASSERT_TRUE(webshell::ensure_data_directory("io.example.app"));
    EXPECT_EQ(mode_of(*made), 0700u);
}

TEST(DataDirectory, AnExistingLooseDirectoryIsTightened)
{
    TempDirectory root;
    ScopedEnv data_env("XDG_DATA_HOME", root.path().string());
    const auto path = root.path() / "io.example.app";
    ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, for example to 0755 under 022; chmod is not, so the
    // directory really starts at 0777.
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    // The file proves that the directory was tightened in place and not removed and made again.
    std::ofstream(path / "kept") << "x";
    ASSERT_TRUE(webshell::ensure_data_directory("io.example.app"));
    EXPECT_EQ(mode_of(path), 0700u);
    EXPECT_TRUE(std::filesystem::exists(path / "kept"));
}

TEST(DataDirectory, WhatIsNotADirectoryOfThisUserIsRefused)
{
    TempDirectory root;
    ScopedEnv data_env("XDG_DATA_HOME", root.path().string());
    std::ofstream(root.path() / "io.example.file") << "user's file";
    // Recorded instead of written as a constant, since the mode of a new file depends on the
    // umask.
    const unsigned file_mode = mode_of(root.path() / "io.example.file");
    const auto file = webshell::ensure_data_directory("io.example.file");
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().find("is not a directory"), std::string::npos) << file.error();
    EXPECT_EQ(mode_of(root.path() / "io.example.file"), file_mode) << "left as it was";

    if (::geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root to make";
    const auto foreign = root.path() / "io.example.foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0755), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    const auto refused = webshell::ensure_data_directory("io.example.foreign");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("owned by another user"), std::string::npos) << refused.error();
    // Root could have changed this mode without an error, so 0755 shows that the owner is checked
    // before any tightening.
    EXPECT_EQ(mode_of(foreign), 0755u) << "another user's directory is not touched";
}

} // namespace
