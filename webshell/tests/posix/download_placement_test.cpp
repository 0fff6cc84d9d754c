/*
 * Checks that a finished download gets its final name without overwriting anything the user did
 * not agree to lose, and that a failure leaves the data where it was. One table of cases does the
 * work and returns its mismatches as text. The first test runs it directly; the second runs it in
 * a forked child under a system call filter that takes away no-replace renames and hard links, and
 * the text comes back through a pipe. The expected results are the same both times.
 */
#include "posix/download_placement.hpp"

#include "support/test_surroundings.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using support::TempDirectory;

// Differs from the bytes of every file set up beforehand, so the contents alone tell whether a
// name holds the download or an older file.
const std::string finished = "the whole download\n";

std::string times(int n, const std::string& text)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// What the folder holds: name -> bytes, "dir" for a directory, "-> target" for a link.
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are asked about first because is_directory follows them: a link to a directory
        // would be listed as "dir", and one to nowhere would be read as a file.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "dir";
        else
            entries[name] = support::read_file(entry.path());
    }
    return entries;
}

// Each case's mismatches as text, so that a child process can report them too.
std::string place_each_case()
{
    // The repeated character takes two bytes: 1 + 125 * 2 + 4 = 255. The variant needs four more
    // bytes for " (1)", so two whole characters go: 1 + 123 * 2 + 4 + 4 = 255 again.
    const std::string long_name = "x" + times(125, "\xD9\x81") + ".pdf"; // 255 bytes
    const struct {
        const char* what;
        std::string chosen;
        // Serves twice: it is what the folder is filled with, and the base of what the folder must
        // hold afterwards.
        std::map<std::string, std::string> there; // before; "dir" and "-> " as contents() shows them
        bool replace;
        std::string saved;
    } rows[] = {
        {"a free name", "report.pdf", {}, false, "report.pdf"},
        {"a name that appeared meanwhile, and its first variant", "clash.pdf",
         {{"clash.pdf", "mine\n"}, {"clash (1).pdf", "older\n"}}, false, "clash (2).pdf"},
        {"a name the user agreed to replace", "mine.txt", {{"mine.txt", "mine\n"}}, true, "mine.txt"},
        {"a taken name of 255 bytes", long_name, {{long_name, "mine\n"}}, false,
         "x" + times(123, "\xD9\x81") + " (1).pdf"},
        {"a name taken by a link to nowhere", "link.pdf", {{"link.pdf", "-> /nonexistent/created"}}, false,
         "link (1).pdf"},
        {"a name taken by a directory", "dir.pdf", {{"dir.pdf", "dir"}}, false, "dir (1).pdf"},
    };
    std::string failures;
    for (const auto& row : rows) {
        TempDirectory scratch;
        const fs::path folder = scratch.path();
        for (const auto& [name, bytes] : row.there) {
            if (bytes == "dir")
                fs::create_directory(folder / name);
            else if (bytes.starts_with("-> "))
                fs::create_symlink(bytes.substr(3), folder / name);
            else
                support::write_file(folder / name, bytes);
        }
        // Lies in the destination folder itself, so a rename never has to cross file systems.
        const fs::path partial = folder / ".partial";
        support::write_file(partial, finished);
        const auto placed = webshell::place_download(partial, folder / row.chosen, row.replace);
        // The partial file is left out of the expectation, so it must be gone. In the clash row
        // three entries remain: the two old files untouched and "clash (2).pdf". In the replace
        // row the assignment overwrites the old bytes.
        auto expected = row.there;
        expected[row.saved] = finished;
        if (!placed || *placed != (folder / row.saved).string()) {
            const std::string where = placed ? *placed : "error " + std::to_string(placed.error());
            failures += std::string(row.what) + ": placed at " + where + "\n";
        }
        if (contents(folder) != expected) failures += std::string(row.what) + ": the folder holds something else\n";
        if (fs::exists("/nonexistent/created")) failures += std::string(row.what) + ": followed the link\n";
    }

    // A failure keeps the finished data and says why.
    TempDirectory scratch;
    const fs::path partial = scratch.path() / ".partial";
    support::write_file(partial, finished);
    // The folder "gone" was never made, so ENOENT has to come through, not be taken for a name
    // clash. The partial file must survive, as the next case uses it again.
    auto placed = webshell::place_download(partial, scratch.path() / "gone" / "report.pdf", false);
    if (placed || placed.error() != ENOENT) failures += "into a missing folder: not the folder's error\n";
    if (support::read_file(partial) != finished) failures += "into a missing folder: the data is gone\n";

    // The same when the name and every variant tried are taken.
    support::write_file(scratch.path() / "full.txt", "mine\n");
    // Takes variants 1 to 100 and leaves "full (101).txt" free, so the EEXIST expected below also
    // shows that the search ends by then.
    for (int n = 1; n <= 100; ++n)
        support::write_file(scratch.path() / ("full (" + std::to_string(n) + ").txt"), "mine\n");
    placed = webshell::place_download(partial, scratch.path() / "full.txt", false);
    if (placed || placed.error() != EEXIST) failures += "every name taken: not EEXIST\n";
    if (support::read_file(partial) != finished) failures += "every name taken: the data is gone\n";
    // 100 variants, full.txt and the partial file make 102.
    if (contents(scratch.path()).size() != 102) failures += "every name taken: the folder changed\n";
    return failures;
}

TEST(DownloadPlacement, NeverOverAFileTheUserDidNotAgreeToReplace)
{
    EXPECT_EQ(place_each_case(), "");
}

// Makes this process see what a file system without RENAME_NOREPLACE and
// without hard links answers (several FUSE and network file systems).
bool act_as_a_file_system_without_no_replace_or_links()
{
#ifdef SYS_link
    // Some architectures have only linkat. There both comparisons in the filter test the same
    // number, which does no harm.
    constexpr unsigned plain_link = SYS_link;
#else
    constexpr unsigned plain_link = SYS_linkat;
#endif
    // Jump offsets count from the following instruction. A renameat2 call goes on to load its
    // flags, then jumps 3 to EINVAL if RENAME_NOREPLACE is set, or 4 to ALLOW. Any other call
    // skips those two steps with its number still loaded: either link call reaches EPERM, the rest
    // ALLOW. Inserting a line means recounting the offsets that cross it.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])), // the flags' low half (little-endian)
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 3, 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plain_link, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 2),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // Without no_new_privs the kernel refuses a filter from an unprivileged process, so that call
    // comes first. An installed filter cannot be taken off again, which is why this must run in a
    // process of its own.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(DownloadPlacement, TheSameWithoutNoReplaceRenameAndHardLinks)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Collected as text because a failed expectation in the child would not be counted by the
        // parent's test run.
        std::string failures;
        if (!act_as_a_file_system_without_no_replace_or_links()) {
            failures = "no seccomp filter\n";
        } else {
            // The filter is what it claims to be.
            TempDirectory scratch;
            const fs::path from = scratch.path() / "a", to = scratch.path() / "b";
            support::write_file(from, "x");
            // Only EINVAL will do: another error would mean that the call failed for a reason of
            // its own and the filter was not at work.
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || errno != EINVAL)
                failures += "renameat2 took RENAME_NOREPLACE\n";
            if (::link(from.c_str(), to.c_str()) == 0 || errno != EPERM) failures += "link made a link\n";
            failures += place_each_case();
        }
        // _exit runs no destructors and flushes no stdio buffers copied from the parent; the
        // scratch directory's scope has already ended. A short write gives status 1, so a
        // truncated report cannot pass.
        const ssize_t written = ::write(report[1], failures.data(), failures.size());
        ::_exit(written == static_cast<ssize_t>(failures.size()) ? 0 : 1);
    }
    ::close(report[1]);
    std::string failures;
    char buffer[4096];
    // The read ends only when every write end is closed, hence the parent closes its own first.
    // Draining the pipe before waitpid keeps a child with a long report from blocking on a full
    // pipe while the parent waits for it.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        failures.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Needed beside the text: a child that crashed before writing leaves an empty report, which
    // alone would look like success.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failures, "");
}

} // namespace
