/*
 * Exercises keeping page permissions on disk, with XDG_DATA_HOME pointed at a fresh directory so
 * that the file lands there. The first test takes an answer through a store and a load and looks
 * at the file left behind. The second puts other things at the same path and expects each to load
 * as empty.
 */
#include "posix/permission_store.hpp"

#include "support/test_surroundings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using webshell::PagePermission;
using webshell::PermissionMemory;

TEST(PermissionStore, KeepsAnswersAcrossRunsInThePrivateDirectory)
{
    support::TempDirectory root;
    support::ScopedEnv data_env("XDG_DATA_HOME", root.path().string());
    // Nothing has been stored yet: a missing file loads as an empty memory.
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), "");

    PermissionMemory memory;
    memory.remember(PagePermission::clipboard, "https://panel.example.org", true);
    webshell::store_permissions("io.example.app", memory);
    const auto file = root.path() / "io.example.app" / "permissions";
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), memory.text());
}

TEST(PermissionStore, AFileThatIsNotPlainlyOursIsNotRead)
{
    support::TempDirectory root;
    support::ScopedEnv data_env("XDG_DATA_HOME", root.path().string());
    const auto directory = root.path() / "io.example.app";
    std::filesystem::create_directories(directory);
    const auto file = directory / "permissions";
    const std::string answers = "allow clipboard https://panel.example.org\n";

    // A link to answers elsewhere.
    support::write_file(root.path() / "elsewhere", answers);
    std::filesystem::create_symlink(root.path() / "elsewhere", file);
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), "");
    // Writing replaces the link, never what it points to.
    webshell::store_permissions("io.example.app", PermissionMemory{});
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(support::read_file(root.path() / "elsewhere"), answers);

    // A directory, a pipe, and a file too large: nothing remembered, nothing hangs.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), "");
    std::filesystem::remove(file);
    // A plain blocking open of a pipe for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), "");
    std::filesystem::remove(file);
    std::string large = answers;
    // One byte over the limit. The padding is newlines after a well-formed answer, so it is the
    // size that must rule the file out.
    large.resize(PermissionMemory::max_text_size + 1, '\n');
    support::write_file(file, large);
    EXPECT_EQ(webshell::stored_permissions("io.example.app").text(), "");
}

} // namespace
