/*
 * Tests the removal of sandbox directories named webkit-<pid>-<number> whose process has ended.
 * The fixture builds a throw-away tree with a .flatpak directory to clean and an outside directory
 * that must survive. Most tests fill it, call clean() and compare the count it returns with what
 * is left on disk; the last one goes through remove_own_sandbox_leftovers, which is given the
 * parent directory and judges by real pids.
 */
#include "posix/sandbox_leftovers.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SandboxLeftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/sandbox-leftovers-XXXXXX";
        root = mkdtemp(name);
        flatpak = root / ".flatpak";
        outside = root / "outside";
        fs::create_directories(flatpak);
        fs::create_directories(outside);
        std::ofstream(outside / "keep.txt") << "mine";
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes a directory with files at two levels, so that removing it takes a recursive delete.
    fs::path leftover(const std::string& name)
    {
        fs::create_directories(flatpak / name / "inner");
        std::ofstream(flatpak / name / "bwrapinfo.json") << "{}";
        std::ofstream(flatpak / name / "inner" / "file") << "x";
        return flatpak / name;
    }

    // Only pid 1111 counts as running, which keeps the results independent of the machine's real
    // processes.
    int clean() { return webshell::remove_sandbox_leftovers(flatpak.c_str(), [](long pid) { return pid == 1111; }); }

    fs::path root, flatpak, outside;
};

TEST_F(SandboxLeftovers, RemovesThoseOfEndedProcessesWithWhatIsInThem)
{
    const auto dead = leftover("webkit-2222-4");
    const auto dead_too = leftover("webkit-2222-5");
    const auto alive = leftover("webkit-1111-1");
    EXPECT_EQ(clean(), 2);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(dead_too));
    EXPECT_TRUE(fs::exists(alive / "inner" / "file"));
}

TEST_F(SandboxLeftovers, LeavesEveryOtherNameAlone)
{
    for (const char* name : {"webkit-2222", "webkit--4", "webkit-2222-", "webkit-22a2-4", "webkit-2222-4x", "Webkit-2222-4",
                             "xwebkit-2222-4", "webkit-0-1", "webkit-+2222-4", "other"})
        leftover(name);
    EXPECT_EQ(clean(), 0);
    // All ten names are still there. webkit-0-1 has the right form, but 0 is not the pid of an
    // ordinary process.
    EXPECT_EQ(std::distance(fs::directory_iterator(flatpak), fs::directory_iterator()), 10);
}

TEST_F(SandboxLeftovers, NeverFollowsASymbolicLink)
{
    // A link with a leftover's name, and a link inside a leftover, both to a
    // directory of the user's own: the link goes at most, never what it names.
    fs::create_directory_symlink(outside, flatpak / "webkit-3333-1");
    const auto dead = leftover("webkit-3333-2");
    fs::create_directory_symlink(outside, dead / "inner" / "link");
    // Only webkit-3333-2 is counted; the link inside it goes with it, and keep.txt behind that
    // link stays.
    EXPECT_EQ(clean(), 1);
    EXPECT_TRUE(fs::is_symlink(flatpak / "webkit-3333-1"));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(SandboxLeftovers, AFlatpakDirectoryThatIsALinkIsNotEntered)
{
    const auto target = root / "elsewhere";
    fs::create_directories(target / "webkit-4444-1");
    // SetUp made a real directory here, which has to go before a link can take its name.
    fs::remove_all(flatpak);
    fs::create_directory_symlink(target, flatpak);
    EXPECT_EQ(clean(), 0);
    EXPECT_TRUE(fs::exists(target / "webkit-4444-1"));
}

TEST_F(SandboxLeftovers, OwnRuntimeDirectoryUsesTheLivePidsOfThisMachine)
{
    const auto mine = leftover("webkit-" + std::to_string(getpid()) + "-1");
    // Pids are at most 2^22 on Linux: this one cannot run.
    const auto gone = leftover("webkit-99999999-1");
    webshell::remove_own_sandbox_leftovers(root.c_str());
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_FALSE(fs::exists(gone));
}

} // namespace
