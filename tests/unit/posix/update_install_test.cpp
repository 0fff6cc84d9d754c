#include "update/installer_launch.hpp"
#include "update/update_commands.hpp"

#include "support/fake_app_handle.hpp"
#include "support/process_probe.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using webshell::Outcome;

// Short, so that the run does not sleep through the shipped delay at every hand-off.
constexpr auto exit_delay = 40ms;
// Long enough that an exit scheduled with `exit_delay` would have come.
constexpr auto no_exit_wait = 400ms;

// A shell script that writes where its output and input go, then its
// arguments, one a line, into `record`; the record appears whole or not at all.
std::string recording_script(const fs::path& record)
{
    const std::string part = "'" + record.string() + ".part'";
    return "#!/bin/sh\n"
           "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
           "printf '%s\\n' \"$in\" \"$out\" \"$err\" \"$@\" > " + part + "\n"
           "mv " + part + " '" + record.string() + "'\n";
}

void write_executable(const fs::path& path, const std::string& text)
{
    support::write_file(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

struct Recorded {
    std::string stdin_target, stdout_target, stderr_target;
    std::vector<std::string> args;
};

// Waits up to 5 s for a detached fake to leave its record.
std::optional<Recorded> wait_for_record(const fs::path& record)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    std::istringstream lines(support::read_file(record));
    Recorded recorded;
    std::getline(lines, recorded.stdin_target);
    std::getline(lines, recorded.stdout_target);
    std::getline(lines, recorded.stderr_target);
    for (std::string line; std::getline(lines, line);) recorded.args.push_back(line);
    return recorded;
}

std::string own_stdin_target()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/fd/0", error).string();
}

// Public, so that table rows can prepare a download.
class UpdateInstall : public ::testing::Test {
public:
    support::TempDirectory tmp;
    support::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    fs::path bin = tmp.path() / "bin";
    support::ScopedEnv search_path{"PATH", bin.string() + ":/usr/bin:/bin"};
    fs::path record = tmp.path() / "record";
    kelva::DownloadSlot slot;
    support::FakeAppHandle app;
    std::size_t hand_offs = 0;

    void SetUp() override
    {
        fs::create_directory(bin);
        write_executable(bin / "xdg-open", recording_script(record));
        write_executable(bin / "msiexec", recording_script(record));
    }

    // Every exit thread holds on to `app`; let them finish even when a check failed early.
    void TearDown() override { app.wait_for_exits(hand_offs, 5s); }

    fs::path download(const std::string& name, const std::string& bytes, bool announce_total = true)
    {
        const Outcome begun = kelva::kelva_update_begin(slot, name, announce_total ? bytes.size() : 0);
        EXPECT_TRUE(begun.ok()) << begun.error_text();
        const Outcome chunked = kelva::kelva_update_chunk(app, slot, support::encode_base64(bytes));
        EXPECT_TRUE(chunked.ok()) << chunked.error_text();
        return tmp.path() / "kelva-update" / name;
    }

    Outcome install()
    {
        Outcome handed = kelva::kelva_update_install(app, slot, exit_delay);
        if (handed.ok()) ++hand_offs;
        return handed;
    }
};

struct LaunchCase {
    const char* label;
    std::string name;
    bool installer_records;   // the installer itself is the recording script
    bool runnable_by_hand;    // a Windows program needs a system that will run it
    bool announce_total;
    std::function<std::vector<std::string>(const fs::path& installer)> expected_args;
};

void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.label; }

class UpdateInstallLaunch : public UpdateInstall, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(UpdateInstallLaunch, StartsByKindAnswersPathAndExitsLater)
{
    const LaunchCase& row = GetParam();
    const std::string content = row.installer_records ? recording_script(record) : std::string("payload");
    const fs::path installer = download(row.name, content, row.announce_total);
    if (row.runnable_by_hand) fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add);

    // The delay runs from the hand-off, a moment before the answer is back here.
    const auto called_at = std::chrono::steady_clock::now();
    const Outcome handed = install();
    const auto answered_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(handed.ok()) << handed.error_text();
    EXPECT_EQ(handed.value(), installer.string());

    const auto recorded = wait_for_record(record);
    ASSERT_TRUE(recorded.has_value()) << "the started program left no record";
    EXPECT_EQ(recorded->args, row.expected_args(installer));
    EXPECT_EQ(recorded->stdout_target, "/dev/null");
    EXPECT_EQ(recorded->stderr_target, "/dev/null");
    EXPECT_EQ(recorded->stdin_target, own_stdin_target());

    ASSERT_TRUE(app.wait_for_exit(5s)) << "no exit was requested";
    const auto exits = app.exits();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 0);
    EXPECT_GT(exits[0].at, answered_at);
    EXPECT_GE(exits[0].at - called_at, exit_delay);
    EXPECT_TRUE(support::zombie_children().empty());

    EXPECT_TRUE(slot.record.has_value());
    EXPECT_EQ(support::read_file(installer), content);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateInstallLaunch,
    ::testing::Values(
        LaunchCase{"debian_package_with_xdg_open", "shell_1.2_amd64.deb", false, false, false,
                   [](const fs::path& installer) { return std::vector<std::string>{installer.string()}; }},
        LaunchCase{"windows_package_with_msiexec", "Package.MSI", false, false, true,
                   [](const fs::path& installer) { return std::vector<std::string>{"/i", installer.string()}; }},
        LaunchCase{"program_in_capitals_with_three_arguments", "SETUP.EXE", true, true, true,
                   [](const fs::path&) { return std::vector<std::string>{"/S", "/UPDATE", "/R"}; }},
        LaunchCase{"appimage_without_arguments", "app.AppImage", true, false, true,
                   [](const fs::path&) { return std::vector<std::string>{}; }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateInstall, AppImageIsMadeExecutableByItsOwnerOnly)
{
    const fs::path installer = download("app.AppImage", recording_script(record));
    ASSERT_TRUE(install().ok());
    struct stat status {};
    ASSERT_EQ(::stat(installer.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(wait_for_record(record).has_value());
    EXPECT_TRUE(app.wait_for_exit(5s));
}

TEST_F(UpdateInstall, SecondHandOffStartsAgain)
{
    download("shell.deb", "payload");
    ASSERT_TRUE(install().ok());
    ASSERT_TRUE(wait_for_record(record).has_value());
    fs::remove(record);
    ASSERT_TRUE(install().ok());
    EXPECT_TRUE(wait_for_record(record).has_value());
    EXPECT_TRUE(app.wait_for_exits(2, 5s)) << "each hand-off schedules its own exit";
}

// Each case prepares a download that must not be started.
struct RefusalCase {
    const char* label;
    std::function<void(UpdateInstall& test)> prepare;
    const char* error;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.label; }

class UpdateInstallRefusal : public UpdateInstall, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UpdateInstallRefusal, StartsNothingAndSchedulesNoExit)
{
    GetParam().prepare(*this);
    const Outcome handed = install();
    ASSERT_FALSE(handed.ok());
    EXPECT_EQ(handed.error_text(), GetParam().error);
    EXPECT_FALSE(app.wait_for_exit(no_exit_wait)) << "an exit was scheduled";
    EXPECT_FALSE(fs::exists(record)) << "a program was started";
}

fs::path installer_of(const UpdateInstall& test) { return test.slot.record->path; }

INSTANTIATE_TEST_SUITE_P(
    Checks, UpdateInstallRefusal,
    ::testing::Values(
        RefusalCase{"nothing_begun", [](UpdateInstall&) {}, "no download in progress"},
        RefusalCase{"begun_without_pieces",
                    [](UpdateInstall& t) {
                        ASSERT_TRUE(kelva::kelva_update_begin(t.slot, "a.deb", 0).ok());
                    },
                    "incomplete download"},
        RefusalCase{"fewer_than_announced",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        t.slot.record->total = 6;
                    },
                    "size mismatch"},
        RefusalCase{"more_than_announced",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        t.slot.record->total = 2;
                    },
                    "size mismatch"},
        RefusalCase{"byte_appended_by_hand",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        support::write_file(installer_of(t), "!", std::ios::app);
                    },
                    "incomplete download"},
        RefusalCase{"short_of_total_and_longer_file",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        t.slot.record->total = 9;
                        support::write_file(installer_of(t), "!", std::ios::app);
                    },
                    "incomplete download"},
        RefusalCase{"file_deleted",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        fs::remove(installer_of(t));
                    },
                    "incomplete download"},
        RefusalCase{"directory_deleted",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        fs::remove_all(installer_of(t).parent_path());
                    },
                    "incomplete download"},
        RefusalCase{"file_replaced_by_one_of_the_same_size",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        const fs::path other = t.tmp.path() / "other";
                        support::write_file(other, "XYZ");
                        fs::rename(other, installer_of(t));
                    },
                    "incomplete download"},
        RefusalCase{"file_replaced_by_hard_link_to_an_outside_file",
                    [](UpdateInstall& t) {
                        const fs::path elsewhere = t.tmp.path() / "planted";
                        support::write_file(elsewhere, "XYZ");
                        t.download("a.deb", "ABC");
                        fs::remove(installer_of(t));
                        fs::create_hard_link(elsewhere, installer_of(t));
                    },
                    "incomplete download"},
        RefusalCase{"file_with_a_second_name_outside",
                    [](UpdateInstall& t) {
                        t.download("a.deb", "ABC");
                        fs::create_hard_link(installer_of(t), t.tmp.path() / "second-name");
                    },
                    "incomplete download"},
        RefusalCase{"file_replaced_by_link",
                    [](UpdateInstall& t) {
                        // A link's own size is the length of its target's path: make that match.
                        const fs::path elsewhere = t.tmp.path() / "planted";
                        support::write_file(elsewhere, "XYZ");
                        t.download("a.deb", std::string(elsewhere.string().size(), 'x'));
                        fs::remove(installer_of(t));
                        fs::create_symlink(elsewhere, installer_of(t));
                    },
                    "incomplete download"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateInstall, FileSwappedAfterItsSizeWasReadIsNotStarted)
{
    download("shell.deb", "ABC");
    const fs::path installer = installer_of(*this);
    const fs::path other = tmp.path() / "other";
    support::write_file(other, "XYZ");
    fs::rename(other, installer);

    auto directory = kelva::UpdateDirectory::open(installer.parent_path());
    ASSERT_TRUE(directory.has_value()) << directory.error().text;
    const auto launched = kelva::launch_installer(*directory, installer, slot.record->file);
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error(), "incomplete download");
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(record)) << "a program was started";
}

TEST_F(UpdateInstall, FailedStartsAreReportedAndCanBeRetried)
{
    struct FailedStart {
        std::string name;
        std::string mentioned;
    };
    const std::vector<FailedStart> rows{{"shell.deb", "xdg-open"}, {"setup.exe", "Permission denied"}};
    fs::remove(bin / "xdg-open");
    {
        // Nothing but our own directory: the machine may have a real xdg-open.
        support::ScopedEnv only_bin{"PATH", bin.string()};
        for (const auto& row : rows) {
            download(row.name, "payload");
            const Outcome handed = install();
            ASSERT_FALSE(handed.ok()) << row.name;
            EXPECT_NE(handed.error_text().find(row.mentioned), std::string::npos) << handed.error_text();
            EXPECT_TRUE(slot.record.has_value());
        }
    }
    EXPECT_FALSE(app.wait_for_exit(no_exit_wait)) << "an exit was scheduled";
    EXPECT_TRUE(support::zombie_children().empty());

    // The record stays, so the page can try again once the program is there.
    download("shell.deb", "payload");
    write_executable(bin / "xdg-open", recording_script(record));
    ASSERT_TRUE(install().ok());
    EXPECT_TRUE(wait_for_record(record).has_value());
    EXPECT_TRUE(app.wait_for_exit(5s));
}

} // namespace
