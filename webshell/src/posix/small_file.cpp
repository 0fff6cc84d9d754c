/*
 * Reads a small file whole or not at all, and replaces one by writing a sibling file and renaming
 * it into place. Failures come back as an empty optional or false, without a cause.
 */
#include "posix/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webshell {

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit) {
        // One byte more than allowed: with a limit of 100, a 101st byte read shows that the file
        // is too large.
        std::string buffer(limit + 1, '\0');
        std::size_t size = 0;
        ssize_t got = 0;
        while (size < buffer.size() && (got = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0)
            size += static_cast<std::size_t>(got);
        // It may have grown since fstat.
        if (got >= 0 && size <= limit) {
            buffer.resize(size);
            text = std::move(buffer);
        }
    }
    ::close(fd);
    return text;
}

bool replace_small_file(const std::filesystem::path& directory, std::string_view name, std::string_view text)
{
    const std::filesystem::path target = directory / std::string(name);
    const std::filesystem::path temporary = directory / (std::string(name) + ".new");
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, hence the unlink of any remnant first.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        written = wrote > 0;
        if (written) done += static_cast<std::size_t>(wrote);
    }
    written = written && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace webshell
