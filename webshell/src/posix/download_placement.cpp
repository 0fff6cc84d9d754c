/*
 * Moves a finished download to its final name. With replacement agreed, one rename does it;
 * otherwise place_download tries name after name through move_without_replacing, which falls back
 * from a no-replace rename to a hard link and then to a placeholder file.
 */
#include "posix/download_placement.hpp"

#include "core/download_name.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace webshell {

std::size_t file_name_max(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both for an error and for no limit.
    return limit > 0 ? static_cast<std::size_t>(limit) : usual_name_max;
}

Move move_without_replacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Move::done;
    if (errno == EEXIST) return Move::name_taken;
    // Only these two mean that the flag or the call is unsupported; other errors are real
    // failures.
    if (errno != EINVAL && errno != ENOSYS) return Move::failed;
    // A hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return Move::done;
    }
    if (errno == EEXIST) return Move::name_taken;
    // Without links too: take the name with an empty file of our own, then
    // move over that one.
    const int held = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (held < 0) return errno == EEXIST ? Move::name_taken : Move::failed;
    ::close(held);
    if (::rename(from.c_str(), to.c_str()) == 0) return Move::done;
    // The unlink may overwrite errno, which the caller reads after Move::failed.
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return Move::failed;
}

std::expected<std::string, int> place_download(const std::string& partial, const std::string& chosen, bool replace)
{
    if (replace) {
        if (::rename(partial.c_str(), chosen.c_str()) == 0) return chosen;
        return std::unexpected(errno);
    }
    const std::size_t start = chosen.find_last_of('/') + 1; // 0 without a folder
    const std::string folder = chosen.substr(0, start);
    const std::string name = chosen.substr(start);
    const std::size_t name_max = file_name_max(folder.empty() ? "." : folder);
    std::string target = chosen;
    // Tries the chosen name, then numbers 1 to 100; when the last is taken too, n is 101 and the
    // loop gives up with EEXIST.
    for (unsigned n = 1;; ++n) {
        switch (move_without_replacing(partial, target)) {
        case Move::done: return target;
        case Move::failed: return std::unexpected(errno);
        case Move::name_taken: break;
        }
        if (n > 100) return std::unexpected(EEXIST);
        target = folder + numbered_file_name(name, n, name_max);
    }
}

} // namespace webshell
