// The update directory refusing writes: a kelva-update that its owner cannot
// write, and one on a read-only mount. The page gets the system's description,
// and no byte already stored is lost.
//
// Each case runs in a child process: as root, the first one drops to an ordinary
// user (permissions do not bind root), and the second one mounts in a mount
// namespace of its own, so nothing outlives the case.

#include "update/update_commands.hpp"

#include "support/update_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Serves as user id and group id alike. When the case starts as root, the temporary directory is
// first given to this id, so the child still owns what it changes the mode of after dropping root.
constexpr uid_t unprivileged_id = 65534;
constexpr std::string_view skip_mark = "skip: ";

// What `body` reports, line by line, from a child process; a line starting with skip_mark asks to skip.
Lines in_child(const std::function<Lines()>& body)
{
    // Close-on-exec keeps both ends out of any program the body might start, which could otherwise
    // hold the channel open.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {"pipe failed: " + std::string(std::strerror(errno))};
    const pid_t child = ::fork();
    // The child leaves through _exit, so neither the fixture's destructors nor the test runner's
    // exit handlers run a second time in the copied process.
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        // A std::exception must not leave this branch: it would unwind into the runner that fork
        // copied. As a report line it shows up in the parent's comparison instead.
        try {
            for (const auto& line : body()) report += line + "\n";
        } catch (const std::exception& error) {
            report += std::string("exception: ") + error.what() + "\n";
        }
        // A single write may take only part of the report, so the loop goes on with what is left.
        for (std::string_view rest = report; !rest.empty();) {
            const ssize_t written = ::write(channel[1], rest.data(), rest.size());
            if (written <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // Reads to the end before waitpid. Waiting first could hang, with the child blocked on a full
    // pipe. The end is seen only because the parent has closed its own writing end.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Lines lines;
    // Takes only lines that end in a newline: "a\nb\n" gives {"a", "b"}, and a tail cut off in the
    // middle is dropped.
    for (std::size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(report.substr(start, end - start));
    // A crash inside the body happens before anything is sent, so this line is then the only one
    // and the expected list cannot match.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("child did not end normally");
    return lines;
}

// Why the child could not make the fault, when it could not.
std::optional<std::string> skip_reason(const Lines& lines)
{
    // Looks at the first line alone, so a body that has to skip late returns a fresh list holding
    // just the reason, not the lines gathered so far.
    if (lines.empty() || !lines.front().starts_with(skip_mark)) return std::nullopt;
    return lines.front().substr(skip_mark.size());
}

// The value is dumped as JSON, so a path comes out in quotation marks and a count does not: `ok
// 3`.
std::string outcome_text(const webshell::Outcome& outcome)
{
    return outcome.ok() ? "ok " + outcome.value().dump() : "error " + outcome.error_text();
}

std::string record_text(kelva::DownloadSlot& slot)
{
    // The record is read under the slot's lock, and only the file name is given, so the expected
    // line does not depend on the temporary root.
    std::lock_guard guard(slot.lock);
    if (!slot.record) return "no record";
    return "record " + slot.record->path.filename().string() + " received " + std::to_string(slot.record->received);
}

class UpdateDirectoryFault : public support::UpdateFixture {
protected:
    fs::path file(const char* name) const { return update_dir() / name; }
};

TEST_F(UpdateDirectoryFault, UnwritableDirectoryRefusesNewFilesAndKeepsTheDownload)
{
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(::chown(tmp.path().c_str(), unprivileged_id, unprivileged_id), 0) << std::strerror(errno);
    }
    const Lines lines = in_child([&]() -> Lines {
        // Groups, then group id, then user id: once the user id is given up, the process may no
        // longer change the other two.
        const bool dropped = !as_root || (::setgroups(0, nullptr) == 0 && ::setgid(unprivileged_id) == 0 &&
                                          ::setuid(unprivileged_id) == 0);
        if (!dropped)
            return {std::string(skip_mark) + "cannot become an ordinary user: " + std::strerror(errno)};
        Lines seen;
        ::chmod(tmp.path().c_str(), 0500);
        // Mode 0500 leaves reading and searching but takes writing, so no update directory can be
        // created in here.
        seen.push_back("begin in unwritable TMPDIR: " + outcome_text(begin("first.deb", 6)));
        seen.push_back("update directory made: " + std::to_string(fs::exists(update_dir())));
        ::chmod(tmp.path().c_str(), 0700);

        seen.push_back("begin: " + outcome_text(begin("first.deb", 6)));
        seen.push_back("chunk: " + outcome_text(chunk("ABC")));
        ::chmod(update_dir().c_str(), 0500);
        seen.push_back("begin of a new file: " + outcome_text(begin("second.deb")));
        seen.push_back(record_text(slot));
        // A directory's mode governs adding and removing entries, not writing to a file already in
        // it. The refused begin must therefore leave the first download able to go from 3 to 6
        // bytes.
        seen.push_back("chunk into the existing file: " + outcome_text(chunk("DEF")));
        seen.push_back("events: " + std::to_string(app.emitted().size()));
        ::chmod(update_dir().c_str(), 0700);
        return seen;
    });
    if (const auto reason = skip_reason(lines)) GTEST_SKIP() << *reason;
    // Taken from strerror, so the expected text follows the system's own wording.
    const std::string denied = std::strerror(EACCES);
    const std::string path = "\"" + file("first.deb").string() + "\"";
    EXPECT_EQ(lines, (Lines{"begin in unwritable TMPDIR: error " + denied, "update directory made: 0",
                            "begin: ok " + path, "chunk: ok 3", "begin of a new file: error " + denied,
                            "record first.deb received 3", "chunk into the existing file: ok 6", "events: 2"}));
    EXPECT_EQ(support::read_file(file("first.deb")), "ABCDEF");
    EXPECT_FALSE(fs::exists(file("second.deb")));
}

TEST_F(UpdateDirectoryFault, ReadOnlyMountLosesNoStoredByte)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
    const Lines lines = in_child([&]() -> Lines {
        // Marking every mount private keeps the mounts made below from spreading back to the
        // parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
            return {std::string(skip_mark) + "no mount namespace: " + std::strerror(errno)};
        Lines seen;
        seen.push_back("begin: " + outcome_text(begin("a.deb", 6)).substr(0, 2));
        seen.push_back("chunk: " + outcome_text(chunk("ABC")));
        const fs::path dir = update_dir();
        // Two steps, because a plain bind mount does not take the read-only flag; only the remount
        // applies it.
        if (::mount(dir.c_str(), dir.c_str(), "none", MS_BIND, nullptr) != 0 ||
            ::mount("none", dir.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return {std::string(skip_mark) + "read-only bind mount refused: " + std::strerror(errno)};
        seen.push_back("chunk: " + outcome_text(chunk("DEF")));
        seen.push_back("begin of a new file: " + outcome_text(begin("b.deb")));
        seen.push_back("begin of the same file: " + outcome_text(begin("a.deb")));
        seen.push_back(record_text(slot));
        seen.push_back("events: " + std::to_string(app.emitted().size()));
        // Only 3 of the 6 announced bytes are stored, so the install must stop at the size check.
        seen.push_back("install: " + outcome_text(kelva::kelva_update_install(app, slot)));
        return seen;
    });
    if (const auto reason = skip_reason(lines)) GTEST_SKIP() << *reason;
    const std::string read_only = "error " + std::string(std::strerror(EROFS));
    EXPECT_EQ(lines, (Lines{"begin: ok", "chunk: ok 3", "chunk: " + read_only, "begin of a new file: " + read_only,
                            "begin of the same file: " + read_only, "record a.deb received 3", "events: 1",
                            "install: error size mismatch"}));
    // The mount is gone with the child; the stored bytes are still there and nothing else is.
    EXPECT_EQ(support::read_file(file("a.deb")), "ABC");
    EXPECT_FALSE(fs::exists(file("b.deb")));
}

} // namespace
