/*
 * Deletes the sandbox folders of processes that are gone. The two public wrappers build the
 * .flatpak path and choose a liveness test; the scan takes the pid out of each entry's name and
 * hands what passes the type, owner and liveness tests to a recursive removal. Entries are reached
 * through open directory descriptors instead of rebuilt paths. A folder that could not be removed
 * is not reported, merely left out of the count.
 */
#include "posix/sandbox_leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace webshell {
namespace {

// webkit-<pid>-<n>, digits only; the pid, or -1 for any other name.
long leftover_pid(std::string_view name)
{
    constexpr std::string_view prefix = "webkit-";
    if (!name.starts_with(prefix)) return -1;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    // Refuses an empty part, as in webkit--3 or webkit-12-; a second dash, as in webkit-12-3-4,
    // fails the digit test below.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return -1;
    const auto digits = [](std::string_view part) { return part.find_first_not_of("0123456789") == std::string_view::npos; };
    if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return -1;
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    // For webkit-4711-2 the result is 4711. A number too large for long sets error, and 0 is
    // refused because kill would take it as the caller's own process group.
    return error == std::errc() && end == name.data() + dash && pid > 0 ? pid : -1;
}

// Empties and removes the directory `name` under `parent`, never leaving it
// through a symbolic link: each level is opened with O_NOFOLLOW.
bool remove_tree(int parent, const char* name, int depth)
{
    // Each level holds a descriptor open, so the depth is bounded; a tree that goes deeper stays,
    // with the directories above it.
    if (depth > 16) return false;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    // The descriptor passes to dir only on success; from then on closedir closes it.
    if (!dir) {
        close(fd);
        return false;
    }
    bool emptied = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view child = entry->d_name;
        if (child == "." || child == "..") continue;
        struct stat info {};
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        // The removal stands left of && so that an earlier failure does not stop the remaining
        // entries from being removed.
        if (S_ISDIR(info.st_mode))
            emptied = remove_tree(fd, entry->d_name, depth + 1) && emptied;
        else
            emptied = unlinkat(fd, entry->d_name, 0) == 0 && emptied;
    }
    closedir(dir);
    return emptied && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

int remove_sandbox_leftovers(const char* flatpak_dir, const std::function<bool(long pid)>& alive)
{
    const int fd = open(flatpak_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const long pid = leftover_pid(entry->d_name);
        if (pid < 0) continue;
        struct stat info {};
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid() || alive(pid))
            continue;
        if (remove_tree(fd, entry->d_name, 0)) ++removed;
    }
    closedir(dir);
    return removed;
}

namespace {

bool runs(long pid)
{
    // EPERM: a process runs under that pid, only not ours.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void remove_in_runtime_dir(const char* runtime_dir, const std::function<bool(long pid)>& alive)
{
    // An empty string would otherwise name /.flatpak at the root.
    if (!runtime_dir || !*runtime_dir) return;
    const std::string flatpak_dir = std::string(runtime_dir) + "/.flatpak";
    remove_sandbox_leftovers(flatpak_dir.c_str(), alive);
}

} // namespace

void remove_own_sandbox_leftovers(const char* runtime_dir) { remove_in_runtime_dir(runtime_dir, &runs); }

void remove_own_sandbox_folders(const char* runtime_dir)
{
    const long self = getpid();
    // This process still runs, so its own pid has to be counted as gone explicitly.
    remove_in_runtime_dir(runtime_dir, [self](long pid) { return pid != self && runs(pid); });
}

} // namespace webshell
