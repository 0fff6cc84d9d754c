/*
 * Drives the begin, chunk and install commands against real files below a fresh TMPDIR. A begin
 * cleans the name, creates the file and fills slot.record; each chunk then decodes its text,
 * appends to that file, raises the record's count and emits a progress event. The tests check
 * these traces together, so a refused call must leave the file, the count and the events as they
 * were. Two parameterised suites change the file or its directory between calls and expect a
 * particular error for each change.
 */
#include "update/update_commands.hpp"
#include "update/update_directory.hpp"

#include "support/update_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <future>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using webshell::Outcome;
using namespace std::chrono_literals;

class UpdateDownload : public support::UpdateFixture {
protected:
    // Dumps each payload so that a test compares key order and number format along with the
    // values. The event name is checked with EXPECT because ASSERT needs a function that returns
    // void.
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

// lstat reports on a symbolic link itself instead of its target. The mask drops the file type
// bits, so the result compares directly with values such as 0600.
mode_t mode_of(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(UpdateDownload, StoresPiecesInOrderAndReportsEach)
{
    // The directory part ends at the last backslash and the space is dropped, which leaves
    // "Setup2.0.EXE".
    const Outcome begun = begin("C:\\Downloads\\Setup 2.0.EXE", 6);
    ASSERT_TRUE(begun.ok()) << begun.error_text();
    const fs::path file = update_dir() / "Setup2.0.EXE";
    EXPECT_EQ(begun.value(), file.string());
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(mode_of(update_dir()), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);

    const Outcome first = chunk_text("QUJD");
    ASSERT_TRUE(first.ok()) << first.error_text();
    EXPECT_EQ(first.value(), 3);
    // Without the white space this reads "REVG", which is "DEF". The "=" ends the input, so the
    // "!!" behind it is not refused.
    const Outcome second = chunk_text("RE V\nG=!!");
    ASSERT_TRUE(second.ok()) << second.error_text();
    EXPECT_EQ(second.value(), 6);

    EXPECT_EQ(support::read_file(file), "ABCDEF");
    // 3 of 6 bytes are 50 percent and 6 of 6 are 100.
    EXPECT_EQ(event_dumps(), (std::vector<std::string>{R"({"received":3,"total":6,"percent":50})",
                                                       R"({"received":6,"total":6,"percent":100})"}));
    ASSERT_TRUE(slot.record.has_value());
    EXPECT_EQ(slot.record->received, 6u);
}

TEST_F(UpdateDownload, CreatesMissingParentsOfTheTemporaryDirectory)
{
    // Neither "a" nor "b" exists yet. The expected path is spelled out below because update_dir()
    // still points at the fixture's own directory.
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
    // An empty value counts as unset; taken literally it would give a path without the /tmp part.
    EXPECT_EQ(kelva::update_directory_path(), fs::path("/tmp/kelva-update"));
}

TEST_F(UpdateDownload, RefusedNamesTouchNothing)
{
    // The first three names have nothing left after cleaning, "setup.exe.txt" has the wrong
    // ending, and "...exe" shrinks to "exe", which has no ending at all.
    for (const std::string name : {"", "...", "dir/", "setup.exe.txt", "...exe"}) {
        EXPECT_FALSE(begin(name).ok()) << name;
    }
    // The missing directory shows that the name is judged before anything is created.
    EXPECT_FALSE(fs::exists(update_dir()));
    EXPECT_FALSE(slot.record.has_value());
}

TEST_F(UpdateDownload, DirectoryThatCannotBeCreatedIsReported)
{
    // A plain file stands where the parent directory should be, so creating kelva-update below it
    // fails with ENOTDIR.
    support::write_file(tmp.path() / "plain-file", "x");
    support::ScopedEnv blocked("TMPDIR", (tmp.path() / "plain-file").string());
    const Outcome begun = begin("setup.exe");
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error_text(), std::strerror(ENOTDIR));
    EXPECT_FALSE(slot.record.has_value());
}

TEST_F(UpdateDownload, ChunkNeedsADownload)
{
    // The piece is valid Base64, so the error can only come from the empty slot.
    const Outcome chunked = chunk("ABC");
    ASSERT_FALSE(chunked.ok());
    EXPECT_EQ(chunked.error_text(), "no download in progress");
    EXPECT_TRUE(app.emitted().empty());
}

TEST_F(UpdateDownload, BadBase64IsReportedBeforeTheSlotIsLookedAt)
{
    // No download has begun, so both errors would apply here; the answer shows that decoding comes
    // first.
    EXPECT_EQ(chunk_text("QU-J").error_text(), "bad base64");

    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // The explicit length 4 keeps the zero byte inside the last text.
    for (const std::string& data : std::vector<std::string>{"-", "_", "QUJ\xC3\xA9", std::string("QU\0J", 4)})
        EXPECT_EQ(chunk_text(data).error_text(), "bad base64");
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
    EXPECT_EQ(app.emitted().size(), 1u);
}

TEST_F(UpdateDownload, EmptyPiecesReportUnchangedCounts)
{
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // Each text decodes to zero bytes, the last because its "=" comes first. Such a piece succeeds
    // and answers the old count.
    for (const std::string data : {"", " \t\r\n", "=", "=QUJD"}) {
        const Outcome chunked = chunk_text(data);
        ASSERT_TRUE(chunked.ok()) << chunked.error_text();
        EXPECT_EQ(chunked.value(), 3);
    }
    const auto dumps = event_dumps();
    // One event belongs to "ABC" and four to the empty pieces. With no total announced, percent is
    // -1 instead of a share.
    ASSERT_EQ(dumps.size(), 5u);
    for (const auto& dump : dumps) EXPECT_EQ(dump, R"({"received":3,"total":0,"percent":-1})");
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
}

TEST_F(UpdateDownload, MoreThanAnnouncedIsStoredAtHundredPercent)
{
    // 3 of 2 bytes would be 150 percent. The report stops at 100, while received still gives the
    // true count.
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
    // Beginning again replaces the whole record: the count returns to 0, the new total applies,
    // and the old bytes are gone before the next piece arrives.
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
    // The answer is 4 and not 7 because the count restarts with the new record.
    EXPECT_EQ(chunk("new!").value(), 4);
    EXPECT_EQ(support::read_file(update_dir() / "first.deb"), "old");
    EXPECT_EQ(support::read_file(update_dir() / "second.deb"), "new!");
}

TEST_F(UpdateDownload, DeletedFileIsNotRecreated)
{
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    fs::remove(update_dir() / "a.deb");
    // The second attempt catches a first one that fails but leaves a new file behind for the next
    // piece to find.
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
    // -1 means that the case holds no descriptor open; otherwise the test closes it.
    int reader = -1;
    std::optional<fs::path> watched;
};

// One way to swap the installer, with the errno values whose messages the next chunk and the next
// begin must answer.
struct ReplacedFile {
    const char* label;
    std::function<Planted(const fs::path& installer, const fs::path& outside)> plant;
    int chunk_error;
    int begin_error; // 0: a begin of the same name may take the file over
};

// Prints the label alone, since the stored function has no readable form.
void PrintTo(const ReplacedFile& row, std::ostream* out) { *out << row.label; }

// UpdateDownload already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UpdateReplacedFile : public UpdateDownload, public ::testing::WithParamInterface<ReplacedFile> {
protected:
    fs::path installer() const { return update_dir() / "a.deb"; }
    // Lies in the same temporary directory as the update directory, so that hard links and renames
    // between the two stay on one file system.
    fs::path outside() const { return tmp.path() / "victim"; }

    // A call that still waits after 5 s fails the test; a reader is then
    // opened so that an open waiting for one returns and the test can end.
    Outcome bounded(const std::function<Outcome()>& call)
    {
        // launch::async forces a thread of its own. A deferred call would not start before get(),
        // and the timed wait could not catch a hang.
        auto pending = std::async(std::launch::async, call);
        if (pending.wait_for(5s) == std::future_status::ready) return pending.get();
        ADD_FAILURE() << "the call was still waiting after 5 s";
        // O_NONBLOCK lets this open return at once even when no writer has the pipe open. The
        // descriptor stays open until the late result is in.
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
    // Read after planting, because "second_name_outside" turns the outside file into another name
    // for the installer, holding "ABC" instead of "precious". The pipe cases watch the outside
    // file, so this read does not open a pipe.
    const std::string watched_before = support::read_file(watched);

    const Outcome chunked = bounded([&] { return chunk("DEF"); });
    ASSERT_FALSE(chunked.ok());
    EXPECT_EQ(chunked.error_text(), std::strerror(GetParam().chunk_error));
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(app.emitted().size(), 1u);
    // With 0 the begin is left out: it may empty the file, and the comparison of the watched bytes
    // would then fail.
    if (GetParam().begin_error != 0) {
        const Outcome begun = bounded([&] { return begin("a.deb"); });
        ASSERT_FALSE(begun.ok());
        EXPECT_EQ(begun.error_text(), std::strerror(GetParam().begin_error));
        EXPECT_EQ(slot.record->received, 3u);
    }

    EXPECT_EQ(support::read_file(watched), watched_before);
    if (planted.reader >= 0) {
        char byte = 0;
        // The reader is non-blocking, so read gives 0 without a writer and -1 when a writer has
        // sent nothing. A result of 1 means that a piece got into the pipe.
        EXPECT_LE(::read(planted.reader, &byte, 1), 0) << "bytes went into the pipe";
        ::close(planted.reader);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, UpdateReplacedFile,
    ::testing::Values(
        ReplacedFile{"symbolic_link",
                     [](const fs::path& installer, const fs::path& outside) {
                         fs::remove(installer);
                         // Following the link would append to the outside file. ELOOP is what open
                         // reports for a link under O_NOFOLLOW.
                         fs::create_symlink(outside, installer);
                         return Planted{};
                     },
                     ELOOP, ELOOP},
        ReplacedFile{"hard_link_to_an_outside_file",
                     [](const fs::path& installer, const fs::path& outside) {
                         fs::remove(installer);
                         // This is a regular file and no link to follow; what gives it away is its
                         // link count of 2.
                         fs::create_hard_link(outside, installer);
                         return Planted{};
                     },
                     EMLINK, EMLINK},
        ReplacedFile{"second_name_outside",
                     [](const fs::path& installer, const fs::path& outside) {
                         fs::remove(outside);
                         // Here the installer is still the file that begin created, but the second
                         // name also brings its link count to 2 and both calls must refuse.
                         fs::create_hard_link(installer, outside);
                         return Planted{};
                     },
                     EMLINK, EMLINK},
        ReplacedFile{"other_file_moved_in",
                     [](const fs::path& installer, const fs::path& outside) {
                         const fs::path other = outside.parent_path() / "other";
                         support::write_file(other, "XYZ");
                         // The moved file is regular and has one name, so only its identity
                         // differs from the file begin created. The chunk answers ENOENT, as for a
                         // deleted file, and the watched file is now the installer itself.
                         fs::rename(other, installer);
                         return Planted{.watched = installer};
                     },
                     ENOENT, 0},
        ReplacedFile{"named_pipe_that_nobody_reads",
                     [](const fs::path& installer, const fs::path&) {
                         fs::remove(installer);
                         // Opening a pipe for writing without a reader blocks, or fails with ENXIO
                         // when opened non-blocking. The expected ENXIO therefore also rules out a
                         // wait.
                         EXPECT_EQ(::mkfifo(installer.c_str(), 0600), 0);
                         return Planted{};
                     },
                     ENXIO, ENXIO},
        ReplacedFile{"named_pipe_with_a_reader",
                     [](const fs::path& installer, const fs::path&) {
                         fs::remove(installer);
                         EXPECT_EQ(::mkfifo(installer.c_str(), 0600), 0);
                         // With a reader present an open for writing succeeds, so the refusal has
                         // to come from a look at what was opened. Chunk and begin answer with
                         // different errors here.
                         return Planted{.reader = ::open(installer.c_str(), O_RDONLY | O_NONBLOCK), .watched = std::nullopt};
                     },
                     ENOENT, EINVAL}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateDownload, EmitFailureDoesNotUndoThePiece)
{
    // The fake records the event and then throws. The chunk must still succeed, because the bytes
    // are already in the file by then.
    app.emit_throws = true;
    ASSERT_TRUE(begin("a.deb").ok());
    const Outcome chunked = chunk("ABC");
    ASSERT_TRUE(chunked.ok()) << chunked.error_text();
    EXPECT_EQ(chunked.value(), 3);
    EXPECT_EQ(support::read_file(update_dir() / "a.deb"), "ABC");
}

TEST_F(UpdateDownload, EventIsEmittedOutsideTheLock)
{
    bool lock_was_free = false;
    // The hook runs inside emit(), so try_lock shows whether the chunk had released slot.lock by
    // that time. A listener that needs the slot depends on this.
    app.on_emit = [&](std::string_view, const webshell::Json&) {
        lock_was_free = slot.lock.try_lock();
        if (lock_was_free) slot.lock.unlock();
    };
    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    EXPECT_TRUE(lock_was_free);
}

TEST_F(UpdateDownload, ManyPiecesArriveByteIdentical)
{
    // The fixed seed yields the same pieces in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string whole;
    ASSERT_TRUE(begin("big.AppImage").ok());
    for (int piece = 0; piece < 200; ++piece) {
        // Lengths run from 0 to 699 and need not be multiples of three, so padding also occurs
        // between pieces in the middle of the file.
        std::string bytes(random() % 700, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::string text = support::encode_base64(bytes);
        // Breaks the text into lines of 76 characters. The step is 78 because each inserted "\r\n"
        // moves the rest by two: the first break goes in at 76, the next at 154.
        for (std::size_t at = 76; at < text.size(); at += 78) text.insert(at, "\r\n");
        whole += bytes;
        const Outcome chunked = chunk_text(text);
        ASSERT_TRUE(chunked.ok()) << chunked.error_text();
        ASSERT_EQ(chunked.value(), whole.size());
    }
    EXPECT_EQ(support::read_file(update_dir() / "big.AppImage"), whole);
    const auto emitted = app.emitted();
    ASSERT_EQ(emitted.size(), 200u);
    EXPECT_EQ(emitted.back().payload["received"], whole.size());
}

TEST_F(UpdateDownload, PathThatIsNotUnicodeIsAnsweredWithReplacement)
{
    // The byte FF cannot occur in UTF-8, yet Linux accepts it in a file name.
    const fs::path odd = tmp.path() / "caf\xFF";
    support::ScopedEnv odd_tmpdir("TMPDIR", odd.string());
    const Outcome begun = begin("a.deb");
    ASSERT_TRUE(begun.ok()) << begun.error_text();
    // The bytes EF BF BD are U+FFFD, the replacement character. Only the answer is altered; the
    // directory on disk keeps its raw byte.
    EXPECT_EQ(begun.value(), tmp.path().string() + "/caf\xEF\xBF\xBD/kelva-update/a.deb");
    EXPECT_NO_THROW((void)begun.value().dump());
    EXPECT_TRUE(fs::exists(odd / "kelva-update" / "a.deb"));
    // The next piece still finds the file because a chunk takes the path from the slot and not
    // from the answered text.
    EXPECT_EQ(chunk("ABC").value(), 3);
}

TEST_F(UpdateDownload, FullDiskKeepsTheCountAndTheInstallRefuses)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = tmp.path() / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mount not permitted: " << std::strerror(errno);
    // Unmounts on every way out of the test, before the fixture removes its temporary directory.
    // It is declared after the mount succeeded, so a skipped test does not unmount. MNT_DETACH
    // works even while a file there is open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    support::ScopedEnv small_tmpdir("TMPDIR", small.string());

    ASSERT_TRUE(begin("a.deb").ok());
    ASSERT_TRUE(chunk("ABC").ok());
    // 256 KiB cannot fit into the 64 KiB file system, though part of it may be written before the
    // error.
    const Outcome overflow = chunk(std::string(256 * 1024, 'x'));
    ASSERT_FALSE(overflow.ok());
    EXPECT_EQ(overflow.error_text(), "No space left on device");
    EXPECT_EQ(slot.record->received, 3u);
    EXPECT_EQ(app.emitted().size(), 1u);

    // The begin announced no total, so there is no size to fall short of; the install must refuse
    // all the same.
    const Outcome install = kelva::kelva_update_install(app, slot);
    ASSERT_FALSE(install.ok());
    EXPECT_EQ(install.error_text(), "incomplete download");
}

// Ways another user could get a hand on the update directory.
struct UnsafeDirectory {
    const char* label;
    // Runs in SetUp after a successful begin, so the directory was in order when the download
    // started.
    std::function<void(const fs::path& dir)> spoil;
    // The end of the expected message, placed after the directory's path.
    const char* complaint;
    bool needs_root;
};

void PrintTo(const UnsafeDirectory& row, std::ostream* out) { *out << row.label; }

class UpdateUnsafeDirectory : public UpdateDownload, public ::testing::WithParamInterface<UnsafeDirectory> {
protected:
    // The begin must come before spoil, which needs an existing directory. A skip or failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "changing a directory's owner needs root";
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
    // canonical() follows the link, so the search takes place where a file would really have
    // landed.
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
    // The chunk command refuses in this state, so the file and the count are set by hand to agree
    // on 3 bytes. That rules out "incomplete download" and leaves the directory as the reason.
    support::write_file(first_file(), "ABC");
    slot.record->received = 3;
    const Outcome install = kelva::kelva_update_install(app, slot);
    ASSERT_FALSE(install.ok());
    EXPECT_EQ(install.error_text(), complaint());
}

// The modes 0720 and 0702 each grant a single foreign write bit, so a check that looks at just the
// group or just the others fails one of them.
INSTANTIATE_TEST_SUITE_P(
    Attacks, UpdateUnsafeDirectory,
    ::testing::Values(
        UnsafeDirectory{"symbolic_link",
                        [](const fs::path& dir) {
                            // The directory is moved and not copied, so first.deb stays intact
                            // behind the link and the link is the sole change.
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
