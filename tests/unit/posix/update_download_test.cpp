/*
 * Drives a download through begin, chunk and install and checks four traces of each step: the
 * returned value or error text, the bytes on disk, the record in the slot and the events sent. A
 * begin creates or empties a file in the update directory and sets the record; a chunk decodes
 * base64, appends, raises the count and then reports progress. Later tests swap the file, spoil
 * the directory or make writes fail between these calls, and expect a refused call to leave the
 * count and stored bytes alone. Faults that need changed privileges or mounts run in a forked
 * child, which answers in lines of text.
 */
#include "update/update_commands.hpp"
#include "update/update_directory.hpp"

#include "support/update_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <random>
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
using webshell::Outcome;
using namespace std::chrono_literals;

class UpdateDownload : public support::UpdateFixture {
protected:
    // The name check is an EXPECT, so an event with a wrong name fails the test but its payload is
    // still listed, and positions in the result match the order of sending.
    std::vector<std::string> event_dumps() const
    {
        std::vector<std::string> dumps;
        for (const auto& emitted : app.emitted()) {
            EXPECT_EQ(emitted.event, "kelva://update-progress");
            dumps.push_back(emitted.payload.dump());
        }
        return dumps;
    }
};

// Uses lstat so that a symbolic link would show its own mode and not its target's. The mask drops
// the file type and keeps permission, set-id and sticky bits. If lstat fails, the zeroed struct
// makes the result 0.
mode_t mode_of(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(UpdateDownload, StoresPiecesInOrderAndReportsEach)
{
    // Backslashes count as separators even on POSIX, the space is dropped and the case of the
    // ending stays: the name becomes Setup2.0.EXE.
    const Outcome begun = begin("C:\\Downloads\\Setup 2.0.EXE", 6);
    ASSERT_TRUE(begun.ok()) << begun.error_text();
    const fs::path file = update_dir() / "Setup2.0.EXE";
    EXPECT_EQ(begun.value(), file.string());
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(mode_of(update_dir()), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);

    // QUJD is ABC, so 3 of 6 bytes gives 50 percent.
    const Outcome first = chunk_text("QUJD");
    ASSERT_TRUE(first.ok()) << first.error_text();
    EXPECT_EQ(first.value(), 3);
    // The blank and the line break are skipped, leaving REVG, which is DEF. Decoding ends at the
    // equals sign, so the exclamation marks after it cause no error.
    const Outcome second = chunk_text("RE V\nG=!!");
    ASSERT_TRUE(second.ok()) << second.error_text();
    EXPECT_EQ(second.value(), 6);

    EXPECT_EQ(support::read_file(file), "ABCDEF");
    EXPECT_EQ(event_dumps(), (std::vector<std::string>{R"({"received":3,"total":6,"percent":50})",
                                                       R"({"received":6,"total":6,"percent":100})"}));
    ASSERT_TRUE(slot.record.has_value());
    EXPECT_EQ(slot.record->received, 6u);
}

TEST_F(UpdateDownload, CreatesMissingParentsOfTheTemporaryDirectory)
{
    // Neither a nor b exists yet, so begin has to make the whole chain and not just the last
    // directory.
    const fs::path nested = tmp.path() / "a" / "b";
    support::ScopedEnv deeper("TMPDIR", nested.string());
    const Outcome begun = begin("app.AppImage");
    ASSERT_TRUE(begun.ok()) << begun.error_text();
    EXPECT_TRUE(fs::is_regular_file(nested / "kelva-update" / "app.AppImage"));
}

TEST_F(UpdateDownload, UnsetTemporaryDirectoryMeansSlashTmp)
{
    ::unsetenv("TMPDIR");
    EXPECT_EQ(kelva::update_directory_path(), fs::path("/tmp/kelva-update"));
    ::setenv("TMPDIR", "", 1);
    // An empty value counts as unset. Joined as it stands, it would give the relative path
    // kelva-update, which depends on the working directory.
    EXPECT_EQ(kelva::update_directory_path(), fs::path("/tmp/kelva-update"));
}

TEST_F(UpdateDownload, RefusedNamesTouchNothing)
{
    // Names are judged before the disk is touched: after all these refusals even the update
    // directory is missing and the slot is still empty.
    for (const std::string name : {"", "...", "dir/", "setup.exe.txt", "...exe"}) {
        EXPECT_FALSE(begin(name).ok()) << name;
    }
    EXPECT_FALSE(fs::exists(update_dir()));
    EXPECT_FALSE(slot.record.has_value());
}

TEST_F(UpdateDownload, DirectoryThatCannotBeCreatedIsReported)
{
    // A regular file stands where the parent directory should be, so creating anything below it
    // fails with ENOTDIR, and the caller gets the system's own text for that.
    support::write_file(tmp.path() / "plain-file", "x");
    support::ScopedEnv blocked("TMPDIR", (tmp.path() / "plain-file").string());
    const Outcome begun = begin("setup.exe");
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error_text(), std::strerror(ENOTDIR));
    EXPECT_FALSE(slot.record.has_value());
}

TEST_F(UpdateDownload, ChunkNeedsADownload)
{
    const Outcome chunked = chunk("ABC");
    ASSERT_FALSE(chunked.ok());
    EXPECT_EQ(chunked.error_text(), "no download in progress");
    EXPECT_TRUE(app.emitted().empty());
}

TEST_F(UpdateDownload, BadBase64IsReportedBeforeTheSlotIsLookedAt)
{
    // No begin has run, yet the answer is not "no download in progress": the text is decoded
    // before the slot is consulted.
    EXPECT_EQ(chunk_text("QU-J").error_text(), "bad base64");

    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // The minus and underscore of the URL variant of base64 are refused, as are bytes outside
    // ASCII. The last string needs its explicit length of 4; without it the constructor would stop
    // at the zero byte and pass just QU.
    for (const std::string& data : std::vector<std::string>{"-", "_", "QUJ\xC3\xA9", std::string("QU\0J", 4)})
        EXPECT_EQ(chunk_text(data).error_text(), "bad base64");
    // Still the count, file and single event of the good piece: refused text changes none of them.
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
    EXPECT_EQ(app.emitted().size(), 1u);
}

TEST_F(UpdateDownload, EmptyPiecesReportUnchangedCounts)
{
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // Each of these decodes to no bytes; in the last one the leading equals sign ends decoding
    // before QUJD is reached. That is a success, not an error, and the count stays at 3.
    for (const std::string data : {"", " \t\r\n", "=", "=QUJD"}) {
        const Outcome chunked = chunk_text(data);
        ASSERT_TRUE(chunked.ok()) << chunked.error_text();
        EXPECT_EQ(chunked.value(), 3);
    }
    const auto dumps = event_dumps();
    // One event for ABC plus one for each of the four empty pieces. With no announced size the
    // total is 0 and the percentage is -1, which also avoids a division by zero.
    ASSERT_EQ(dumps.size(), 5u);
    for (const auto& dump : dumps) EXPECT_EQ(dump, R"({"received":3,"total":0,"percent":-1})");
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
}

TEST_F(UpdateDownload, MoreThanAnnouncedIsStoredAtHundredPercent)
{
    // 3 of 2 bytes would be 150 percent; the report is capped at 100 while the count and the
    // stored bytes are not cut.
    ASSERT_TRUE(begin("a.deb", 2).ok());
    const Outcome chunked = chunk("ABC");
    ASSERT_TRUE(chunked.ok()) << chunked.error_text();
    EXPECT_EQ(chunked.value(), 3);
    EXPECT_EQ(event_dumps(), std::vector<std::string>{R"({"received":3,"total":2,"percent":100})"});
}

TEST_F(UpdateDownload, SecondBeginWithSameNameEmptiesTheFile)
{
    ASSERT_TRUE(begin("setup.exe", 3).ok());
    ASSERT_TRUE(chunk("old").ok());
    // The same name starts over: the file is emptied, the count returns to 0 and the total changes
    // from 3 to 5. The next piece therefore answers 3, not 6.
    ASSERT_TRUE(begin("setup.exe", 5).ok());
    EXPECT_EQ(fs::file_size(update_dir() / "setup.exe"), 0u);
    EXPECT_EQ(slot.record->received, 0u);
    EXPECT_EQ(slot.record->total, 5u);
    EXPECT_EQ(chunk("new").value(), 3);
    EXPECT_EQ(support::read_file(update_dir() / "setup.exe"), "new");
}

TEST_F(UpdateDownload, SecondBeginWithOtherNameLeavesTheOldFile)
{
    ASSERT_TRUE(begin("first.deb").ok());
    ASSERT_TRUE(chunk("old").ok());
    ASSERT_TRUE(begin("second.deb").ok());
    // 4 and not 7, because the count belongs to the current download. The earlier file keeps its
    // bytes but gets no more of them.
    EXPECT_EQ(chunk("new!").value(), 4);
    EXPECT_EQ(support::read_file(update_dir() / "first.deb"), "old");
    EXPECT_EQ(support::read_file(update_dir() / "second.deb"), "new!");
}

TEST_F(UpdateDownload, DeletedFileIsNotRecreated)
{
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    fs::remove(update_dir() / "a.deb");
    // Two attempts, because a first failure that left a new file behind would let the second one
    // succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome chunked = chunk("DEF");
        ASSERT_FALSE(chunked.ok());
        EXPECT_EQ(chunked.error_text(), "No such file or directory");
    }
    EXPECT_FALSE(fs::exists(update_dir() / "a.deb"));
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(app.emitted().size(), 1u);
}

// What was put in the installer's place after begin and a first piece: the
// file that must keep its bytes (the outside one unless said), and a reader's
// descriptor when a named pipe needs one held open.
struct Planted {
    // -1 means that there is no descriptor to read from or close at the end of the test.
    int reader = -1;
    std::optional<fs::path> watched;
};

struct ReplacedFile {
    const char* label;
    // Called once the installer holds ABC and the outside file holds its own text. It changes what
    // the installer's path leads to.
    std::function<Planted(const fs::path& installer, const fs::path& outside)> plant;
    // An errno value; the test compares its strerror text with the error of the next piece.
    int chunk_error;
    int begin_error; // 0: a begin of the same name may take the file over
};

// Found by GoogleTest through argument-dependent lookup, so a failing row is shown by its label
// and not as raw bytes.
void PrintTo(const ReplacedFile& row, std::ostream* out) { *out << row.label; }

// Runs one test body over the rows of replacements. The outside file lies directly in the scratch
// directory, where hard links and renames to and from the update directory stay on one file system
// unless something is mounted between them.
class UpdateReplacedFile : public UpdateDownload, public ::testing::WithParamInterface<ReplacedFile> {
protected:
    fs::path installer() const { return update_dir() / "a.deb"; }
    fs::path outside() const { return tmp.path() / "victim"; }

    // A call that still waits after 5 s fails the test; a reader is then
    // opened so that an open waiting for one returns and the test can end.
    Outcome bounded(const std::function<Outcome()>& call)
    {
        // The call needs its own thread so that this one can watch the clock. The future waits for
        // that thread when destroyed, so simply returning after the timeout would hang the test.
        auto pending = std::async(std::launch::async, call);
        if (pending.wait_for(5s) == std::future_status::ready) return pending.get();
        ADD_FAILURE() << "the call was still waiting after 5 s";
        // With O_NONBLOCK, opening a pipe for reading returns at once even without a writer, and
        // it releases a writer that is blocked in open.
        const int reader = ::open(installer().c_str(), O_RDONLY | O_NONBLOCK);
        Outcome late = pending.get();
        if (reader >= 0) ::close(reader);
        return late;
    }
};

TEST_P(UpdateReplacedFile, PiecesAndBeginsDoNotReachIt)
{
    support::write_file(outside(), "precious");
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    const Planted planted = GetParam().plant(installer(), outside());
    const fs::path watched = planted.watched.value_or(outside());
    // Read after planting, since the rows change what is expected: XYZ for the file moved in, ABC
    // where the outside path became a second name of the installer, and the original text
    // elsewhere.
    const std::string watched_before = support::read_file(watched);

    const Outcome chunked = bounded([&] { return chunk("DEF"); });
    ASSERT_FALSE(chunked.ok());
    EXPECT_EQ(chunked.error_text(), std::strerror(GetParam().chunk_error));
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(app.emitted().size(), 1u);
    // Rows with 0 skip this part, because there a begin is allowed to succeed and would empty the
    // watched file.
    if (GetParam().begin_error != 0) {
        const Outcome begun = bounded([&] { return begin("a.deb"); });
        ASSERT_FALSE(begun.ok());
        EXPECT_EQ(begun.error_text(), std::strerror(GetParam().begin_error));
        // A refused begin must not replace the record of the running download.
        EXPECT_EQ(slot.record->received, 3u);
    }

    EXPECT_EQ(support::read_file(watched), watched_before);
    if (planted.reader >= 0) {
        char byte = 0;
        // 0 means that no writer has the pipe open, -1 that nothing is there to read yet; a result
        // of 1 would be a byte that got through. The read cannot hang because the reader was
        // opened with O_NONBLOCK.
        EXPECT_LE(::read(planted.reader, &byte, 1), 0) << "bytes went into the pipe";
        ::close(planted.reader);
    }
}

// Each row leaves a different object under the installer's name. The errno pairs tell the cases
// apart: which check refuses the piece, and whether a new begin is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Attacks, UpdateReplacedFile,
    ::testing::Values(
        ReplacedFile{"symbolic_link",
                     [](const fs::path& installer, const fs::path& outside) {
                         // ELOOP is what an open that refuses to follow links reports for a
                         // symbolic link in the last place.
                         fs::remove(installer);
                         fs::create_symlink(outside, installer);
                         return Planted{};
                     },
                     ELOOP, ELOOP},
        ReplacedFile{"hard_link_to_an_outside_file",
                     [](const fs::path& installer, const fs::path& outside) {
                         // The path now leads to the outside file itself, a regular file that
                         // opens normally. What gives it away is its link count of 2, reported as
                         // EMLINK.
                         fs::remove(installer);
                         fs::create_hard_link(outside, installer);
                         return Planted{};
                     },
                     EMLINK, EMLINK},
        ReplacedFile{"second_name_outside",
                     [](const fs::path& installer, const fs::path& outside) {
                         // Here the installer is still the file that begin made, but a second name
                         // for it exists. The outside file goes first because a hard link cannot
                         // be made over an existing name.
                         fs::remove(outside);
                         fs::create_hard_link(installer, outside);
                         return Planted{};
                     },
                     EMLINK, EMLINK},
        ReplacedFile{"other_file_moved_in",
                     [](const fs::path& installer, const fs::path& outside) {
                         // A regular file with a single name, so neither the file type nor the
                         // link count tells it apart. A piece must still notice that it is not the
                         // file begun, and answers as if that one were gone.
                         const fs::path other = outside.parent_path() / "other";
                         support::write_file(other, "XYZ");
                         fs::rename(other, installer);
                         // The moved file is what must keep its bytes here, so it replaces the
                         // outside file as the one watched.
                         return Planted{.watched = installer};
                     },
                     ENOENT, 0},
        ReplacedFile{"named_pipe_that_nobody_reads",
                     [](const fs::path& installer, const fs::path&) {
                         // Opening a pipe for writing with O_NONBLOCK fails with ENXIO when nobody
                         // reads. A blocking open would wait instead, which the bounded call turns
                         // into a test failure.
                         fs::remove(installer);
                         EXPECT_EQ(::mkfifo(installer.c_str(), 0600), 0);
                         return Planted{};
                     },
                     ENXIO, ENXIO},
        ReplacedFile{"named_pipe_with_a_reader",
                     [](const fs::path& installer, const fs::path&) {
                         // With a reader present the open itself can succeed, so the refusal has
                         // to come from looking at what was opened: ENOENT for the piece, EINVAL
                         // for the begin.
                         fs::remove(installer);
                         EXPECT_EQ(::mkfifo(installer.c_str(), 0600), 0);
                         // O_NONBLOCK keeps this open from waiting for a writer. The test body
                         // reads from the descriptor and closes it.
                         return Planted{.reader = ::open(installer.c_str(), O_RDONLY | O_NONBLOCK), .watched = std::nullopt};
                     },
                     ENOENT, EINVAL}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateDownload, EmitFailureDoesNotUndoThePiece)
{
    // The bytes are stored and counted before the event goes out, so a throwing emit must not turn
    // the piece into an error; a caller that sent it again would store it twice.
    app.emit_throws = true;
    ASSERT_TRUE(begin("a.deb").ok());
    const Outcome chunked = chunk("ABC");
    ASSERT_TRUE(chunked.ok()) << chunked.error_text();
    EXPECT_EQ(chunked.value(), 3);
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
}

TEST_F(UpdateDownload, EventIsEmittedOutsideTheLock)
{
    // Starts as false, so a missing event fails the test just like one sent while the lock is
    // held.
    bool lock_was_free = false;
    app.on_emit = [&](std::string_view, const webshell::Json&) {
        lock_was_free = slot.lock.try_lock();
        // Given back at once, since later calls on the slot need it.
        if (lock_was_free) slot.lock.unlock();
    };
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    EXPECT_TRUE(lock_was_free);
}

TEST_F(UpdateDownload, ManyPiecesArriveByteIdentical)
{
    // The fixed seed gives the same pieces on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string whole;
    ASSERT_TRUE(begin("big.AppImage").ok());
    for (int piece = 0; piece < 200; ++piece) {
        // Lengths run from 0 to 699, which covers all three base64 padding cases and allows empty
        // pieces.
        std::string bytes(random() % 700, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::string text = support::encode_base64(bytes);
        // Breaks the text into lines of 76 characters; the step is 78 because each inserted break
        // adds two. 150 bytes encode to 200 characters, so breaks go in at 76 and 154 and leave
        // lines of 76, 76 and 48.
        for (std::size_t at = 76; at < text.size(); at += 78) text.insert(at, "\r\n");
        whole += bytes;
        const Outcome chunked = chunk_text(text);
        ASSERT_TRUE(chunked.ok()) << chunked.error_text();
        // Checked per piece, so the first one that goes wrong stops the loop rather than showing
        // up as one large difference at the end.
        ASSERT_EQ(chunked.value(), whole.size());
    }
    EXPECT_EQ(support::read_file(update_dir() / "big.AppImage"), whole);
    const auto emitted = app.emitted();
    ASSERT_EQ(emitted.size(), 200u);
    EXPECT_EQ(emitted.back().payload["received"], whole.size());
}

TEST_F(UpdateDownload, PathThatIsNotUnicodeIsAnsweredWithReplacement)
{
    // The byte FF cannot occur in UTF-8, but a POSIX file name may hold it.
    const fs::path odd = tmp.path() / "caf\xFF";
    support::ScopedEnv odd_tmpdir("TMPDIR", odd.string());
    const Outcome begun = begin("a.deb");
    ASSERT_TRUE(begun.ok()) << begun.error_text();
    // The answer carries U+FFFD, the three bytes EF BF BD, in place of the bad byte, so that it
    // can be written as JSON. The directory on disk keeps the raw byte.
    EXPECT_EQ(begun.value(), tmp.path().string() + "/caf\xEF\xBF\xBD/kelva-update/a.deb");
    EXPECT_NO_THROW((void)begun.value().dump());
    EXPECT_TRUE(fs::exists(odd / "kelva-update" / "a.deb"));
    // The path in the answer does not exist on disk, so a piece that succeeds shows that the real
    // path is used for writing.
    EXPECT_EQ(chunk("ABC").value(), 3);
}

TEST_F(UpdateDownload, FullDiskKeepsTheCountAndTheInstallRefuses)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = tmp.path() / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mount not permitted: " << std::strerror(errno);
    // Unmounts on every way out, including a failed ASSERT. It is declared before the TMPDIR
    // override, so the variable is restored first. MNT_DETACH lets the unmount go ahead even if
    // something still has the file system open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    support::ScopedEnv small_tmpdir("TMPDIR", small.string());

    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // 256 KiB cannot fit into 64 KiB, however much of it gets written before the error. The count
    // must stay at 3 and no event may follow.
    const Outcome overflow = chunk(std::string(256 * 1024, 'x'));
    ASSERT_FALSE(overflow.ok());
    EXPECT_EQ(overflow.error_text(), "No space left on device");
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(app.emitted().size(), 1u);

    const Outcome install = kelva::kelva_update_install(app, slot);
    ASSERT_FALSE(install.ok());
    // No size was announced here, so the refusal cannot come from comparing with a total.
    EXPECT_EQ(install.error_text(), "incomplete download");
}

using Lines = std::vector<std::string>;

// Serves as both user and group number.
constexpr uid_t unprivileged_id = 65534;
constexpr std::string_view skip_mark = "skip: ";

// What `body` reports, line by line, from a child process; a line starting with skip_mark asks to skip.
Lines in_child(const std::function<Lines()>& body)
{
    // The child works on a copy of the fixture, so its changes to the slot, the app and the
    // environment, and its failed expectations, are lost to the parent. Just the returned lines
    // and what is on disk come back.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {"pipe failed: " + std::string(std::strerror(errno))};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        // An exception must not leave this block: it would unwind into the copied test runner, and
        // the child would go on running tests.
        try {
            for (const auto& line : body()) report += line + "\n";
        } catch (const std::exception& error) {
            report += std::string("exception: ") + error.what() + "\n";
        }
        // A write to a pipe may take just part of the text, so the loop goes on with the rest.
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
    // Reads to the end before waiting for the child. The other way round, a report larger than the
    // pipe's buffer would leave both processes waiting. The end is seen only because the parent
    // has closed its own writing side.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Lines lines;
    // Keeps whole lines only: "a\nb\n" gives a and b, and a tail without a line break is dropped.
    for (std::size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(report.substr(start, end - start));
    // The extra line makes the comparison fail even if the report itself arrived complete.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("child did not end normally");
    return lines;
}

// Why the child could not make the fault, when it could not.
std::optional<std::string> skip_reason(const Lines& lines)
{
    // Looks at the first line alone, so a body that wants to skip must return the mark in a new
    // list and not append it to lines already collected.
    if (lines.empty() || !lines.front().starts_with(skip_mark)) return std::nullopt;
    return lines.front().substr(skip_mark.size());
}

std::string outcome_text(const webshell::Outcome& outcome)
{
    // The value is dumped as JSON, so a path appears in quotes and a count as a bare number, as in
    // ok 3.
    return outcome.ok() ? "ok " + outcome.value().dump() : "error " + outcome.error_text();
}

std::string record_text(kelva::DownloadSlot& slot)
{
    // Takes the slot's lock itself, so the caller must not hold it.
    std::lock_guard guard(slot.lock);
    if (!slot.record) return "no record";
    return "record " + slot.record->path.filename().string() + " received " + std::to_string(slot.record->received);
}

// The update directory refusing writes: a kelva-update that its owner cannot
// write, and one on a read-only mount. The page gets the system's description,
// and no byte already stored is lost. Each case runs in a child process: as
// root, the first one drops to an ordinary user (permissions do not bind root),
// and the second one mounts in a mount namespace of its own, so nothing
// outlives the case.
class UpdateDirectoryFault : public support::UpdateFixture {
protected:
    fs::path file(const char* name) const { return update_dir() / name; }
};

TEST_F(UpdateDirectoryFault, UnwritableDirectoryRefusesNewFilesAndKeepsTheDownload)
{
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        // The child gives up root next and must own the scratch directory to create files in it
        // and change its mode.
        ASSERT_EQ(::chown(tmp.path().c_str(), unprivileged_id, unprivileged_id), 0) << std::strerror(errno);
    }
    const Lines lines = in_child([&]() -> Lines {
        // The order matters: once setuid has run, the process may no longer change its groups.
        const bool dropped = !as_root || (::setgroups(0, nullptr) == 0 && ::setgid(unprivileged_id) == 0 &&
                                          ::setuid(unprivileged_id) == 0);
        if (!dropped)
            return {std::string(skip_mark) + "cannot become an ordinary user: " + std::strerror(errno)};
        Lines seen;
        ::chmod(tmp.path().c_str(), 0500);
        // The directory is now 0500, so its owner can list and enter it but not create
        // kelva-update in it.
        seen.push_back("begin in unwritable TMPDIR: " + outcome_text(begin("first.deb", 6)));
        seen.push_back("update directory made: " + std::to_string(fs::exists(update_dir())));
        ::chmod(tmp.path().c_str(), 0700);

        seen.push_back("begin: " + outcome_text(begin("first.deb", 6)));
        seen.push_back("chunk: " + outcome_text(chunk("ABC")));
        ::chmod(update_dir().c_str(), 0500);
        // A new file needs write permission on the directory, so this fails, and the record must
        // go on naming first.deb with 3 bytes.
        seen.push_back("begin of a new file: " + outcome_text(begin("second.deb")));
        seen.push_back(record_text(slot));
        // Writing to a file that already exists needs permission on the file, not on its
        // directory, so the same 0500 does not stop this piece.
        seen.push_back("chunk into the existing file: " + outcome_text(chunk("DEF")));
        seen.push_back("events: " + std::to_string(app.emitted().size()));
        ::chmod(update_dir().c_str(), 0700);
        return seen;
    });
    if (const auto reason = skip_reason(lines)) GTEST_SKIP() << *reason;
    const std::string denied = std::strerror(EACCES);
    const std::string path = "\"" + file("first.deb").string() + "\"";
    // Two events for two stored pieces; the refused begins send none.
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
        // The new namespace starts with the parent's propagation settings, so the whole tree is
        // made private first. Otherwise the mounts below could spread back to the host.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
            return {std::string(skip_mark) + "no mount namespace: " + std::strerror(errno)};
        Lines seen;
        // Cut to two characters because the full answer holds the path; an error would show as er
        // and fail the comparison.
        seen.push_back("begin: " + outcome_text(begin("a.deb", 6)).substr(0, 2));
        seen.push_back("chunk: " + outcome_text(chunk("ABC")));
        const fs::path dir = update_dir();
        // Takes two calls, because a first bind mount ignores the read-only flag. The directory is
        // bound onto itself, then that mount is remounted read-only. A refusal returns a new list,
        // so the skip mark comes first.
        if (::mount(dir.c_str(), dir.c_str(), "none", MS_BIND, nullptr) != 0 ||
            ::mount("none", dir.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return {std::string(skip_mark) + "read-only bind mount refused: " + std::strerror(errno)};
        seen.push_back("chunk: " + outcome_text(chunk("DEF")));
        seen.push_back("begin of a new file: " + outcome_text(begin("b.deb")));
        // Begin normally empties a file of the same name. Here it must fail without touching the 3
        // stored bytes or the record.
        seen.push_back("begin of the same file: " + outcome_text(begin("a.deb")));
        seen.push_back(record_text(slot));
        seen.push_back("events: " + std::to_string(app.emitted().size()));
        seen.push_back("install: " + outcome_text(kelva::kelva_update_install(app, slot)));
        return seen;
    });
    if (const auto reason = skip_reason(lines)) GTEST_SKIP() << *reason;
    const std::string read_only = "error " + std::string(std::strerror(EROFS));
    // Of three pieces and begins tried after the remount none counts, so there is one event.
    // Install then finds 3 bytes where 6 were announced.
    EXPECT_EQ(lines, (Lines{"begin: ok", "chunk: ok 3", "chunk: " + read_only, "begin of a new file: " + read_only,
                            "begin of the same file: " + read_only, "record a.deb received 3", "events: 1",
                            "install: error size mismatch"}));
    // The mount is gone with the child; the stored bytes are still there and nothing else is.
    EXPECT_EQ(support::read_file(file("a.deb")), "ABC");
    EXPECT_FALSE(fs::exists(file("b.deb")));
}

// Ways another user could get a hand on the update directory.
struct UnsafeDirectory {
    const char* label;
    // Runs after a successful begin, on a directory that was accepted until then.
    std::function<void(const fs::path& dir)> spoil;
    // The end of the expected message; the fixture puts the directory's path in front of it.
    const char* complaint;
    bool needs_root;
};

void PrintTo(const UnsafeDirectory& row, std::ostream* out) { *out << row.label; }

class UpdateUnsafeDirectory : public UpdateDownload, public ::testing::WithParamInterface<UnsafeDirectory> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the row is reported as skipped and
        // not as passed.
        if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "changing a directory's owner needs root";
        // Must come before the spoiling, since begin would refuse the directory afterwards. It
        // leaves an empty first.deb and a record for the tests to compare with.
        ASSERT_TRUE(begin("first.deb").ok());
        GetParam().spoil(update_dir());
    }
    std::string complaint() const { return "update directory " + update_dir().string() + " " + GetParam().complaint; }
    // Where the first download's bytes live now, link or not.
    fs::path first_file() const { return fs::canonical(update_dir()) / "first.deb"; }
};

TEST_P(UpdateUnsafeDirectory, BeginRefusesAndWritesNothing)
{
    const Outcome begun = begin("second.deb");
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error_text(), complaint());
    // Resolves the link first, so in the symbolic link row the real directory is searched.
    EXPECT_FALSE(fs::exists(fs::canonical(update_dir()) / "second.deb"));
    EXPECT_EQ(slot.record->path.filename(), "first.deb");
}

TEST_P(UpdateUnsafeDirectory, ChunkRefusesAndWritesNothing)
{
    const Outcome chunked = chunk("ABC");
    ASSERT_FALSE(chunked.ok());
    EXPECT_EQ(chunked.error_text(), complaint());
    EXPECT_EQ(fs::file_size(first_file()), 0u);
    EXPECT_EQ(slot.record->received, 0u);
    EXPECT_TRUE(app.emitted().empty());
}

TEST_P(UpdateUnsafeDirectory, InstallRefuses)
{
    // A chunk would be refused here, so the bytes and the count are set by hand. They agree at 3
    // and no total was announced, which leaves the directory as the reason for the refusal.
    support::write_file(first_file(), "ABC");
    slot.record->received = 3;
    const Outcome install = kelva::kelva_update_install(app, slot);
    ASSERT_FALSE(install.ok());
    EXPECT_EQ(install.error_text(), complaint());
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, UpdateUnsafeDirectory,
    ::testing::Values(
        UnsafeDirectory{"symbolic_link",
                        [](const fs::path& dir) {
                            // The rename keeps the directory's owner and mode, so the link is the
                            // only thing that changed.
                            const fs::path elsewhere = dir.parent_path() / "elsewhere";
                            fs::rename(dir, elsewhere);
                            fs::create_directory_symlink(elsewhere, dir);
                        },
                        "is a symbolic link", false},
        UnsafeDirectory{"world_writable", [](const fs::path& dir) { ::chmod(dir.c_str(), 0777); },
                        "is writable by other users", false},
        UnsafeDirectory{"group_writable", [](const fs::path& dir) { ::chmod(dir.c_str(), 0720); },
                        "is writable by other users", false},
        UnsafeDirectory{"others_writable_only", [](const fs::path& dir) { ::chmod(dir.c_str(), 0702); },
                        "is writable by other users", false},
        UnsafeDirectory{"foreign_owner", [](const fs::path& dir) { ASSERT_EQ(::chown(dir.c_str(), 4321, 4321), 0); },
                        "is owned by another user", true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
