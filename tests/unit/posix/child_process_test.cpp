/*
 * Runs small scripts written to a temporary directory through start_detached and run_and_wait, and
 * judges the result by the files those scripts leave behind. start_detached answers with an error
 * text only on failure; run_and_wait answers with the exit code, or nothing if the program could
 * not start.
 */
#include "os/child_process.hpp"
#include "webshell/launch_environment.hpp"

#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before chmod; a script still open
// for writing could not be executed.
void write_executable(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0700);
}

TEST(ChildProcess, AFileTheKernelWillNotRunIsNeverHandedToAShell)
{
    support::TempDirectory dir;
    const fs::path marker = dir.path() / "ran";
    // No "#!" line: execvp and GLib would run this with /bin/sh.
    const fs::path script = dir.path() / "installer.AppImage";
    write_executable(script, "touch '" + marker.string() + "'\n");

    // The failure has to reach the caller although the child is detached, so it is known by the
    // time this returns.
    const auto failure = kelva::start_detached({{script.string()}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("Exec format error"), std::string::npos) << *failure;
    EXPECT_FALSE(kelva::run_and_wait({{script.string()}, kelva::ChildOutput::null_device}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ChildProcess, ProgramsAreFoundOnThePathAndGetTheirArgumentsUnchanged)
{
    support::TempDirectory dir;
    const fs::path record = dir.path() / "argv";
    // The shell's printf repeats its format for each argument, so the bars show where one ends: "a
    // b" must arrive as one piece. Exit code 3 proves that the script's own status is passed back.
    write_executable(dir.path() / "probe", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() + "'\nexit 3\n");
    support::ScopedEnv path("PATH", "/nonexistent:" + dir.path().string());

    EXPECT_EQ(kelva::run_and_wait({{"probe", "-x", "a b", "$(id)", ";"}, kelva::ChildOutput::null_device}), 3);
    const std::string recorded = support::read_file(record);
    EXPECT_EQ(recorded, "-x|a b|$(id)|;|");

    const auto missing = kelva::start_detached({{"no-such-program-here"}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("No such file or directory"), std::string::npos) << *missing;
    EXPECT_FALSE(kelva::run_and_wait({{"no-such-program-here"}, kelva::ChildOutput::null_device}));
}

TEST(ChildProcess, ProgramsGetTheUsersEnvironmentWithoutWhatTheEngineWasGiven)
{
    support::TempDirectory dir;
    const fs::path record = dir.path() / "environment";
    write_executable(dir.path() / "probe", "#!/bin/sh\nenv > '" + record.string() + "'\n");
    // The system directories stay on PATH because the probe has to find env.
    support::ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    support::ScopedEnv user("KELVA_TEST_CHILD_USER", "theirs");
    ::unsetenv("KELVA_TEST_CHILD_ENGINE_ONLY");
    // The name was unset just before, so a child could see it only through this call.
    webshell::add_engine_environment("KELVA_TEST_CHILD_ENGINE_ONLY", "1");

    EXPECT_EQ(kelva::run_and_wait({{"probe"}, kelva::ChildOutput::null_device}), 0);
    const std::string seen = support::read_file(record);
    EXPECT_NE(seen.find("KELVA_TEST_CHILD_USER=theirs\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("KELVA_TEST_CHILD_ENGINE_ONLY"), std::string::npos) << seen;
    ::unsetenv("KELVA_TEST_CHILD_ENGINE_ONLY");
}

} // namespace
