/*
 * Creates, extends, measures and marks files by name, relative to the update directory's
 * descriptor rather than through a full path. Each call that opens a file closes it again, so no
 * descriptor is kept between calls. Failures come back as the errno's text, or as nullopt from the
 * size query.
 */
#include "update/installer_file.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelva {
namespace {

std::unexpected<std::string> os_error(int error) { return std::unexpected(std::generic_category().message(error)); }

std::expected<void, std::string> write_all(int fd, std::string_view bytes)
{
    // One write may take only part: if 4 of 10 bytes go out, the loop continues with the other 6.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace

std::expected<void, std::string> create_empty_file(const UpdateDirectory& directory, const std::string& name)
{
    // O_TRUNC empties a file that already exists; mode 0600 applies only to one created here.
    const int fd = ::openat(directory.fd(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return os_error(errno);
    if (::close(fd) != 0) return os_error(errno);
    return {};
}

std::expected<void, std::string> append_to_file(const UpdateDirectory& directory, const std::string& name,
                                                std::string_view bytes)
{
    // Without O_CREAT a missing file is an error, and O_APPEND puts each write at the current end.
    const int fd = ::openat(directory.fd(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    // The result is held back so that the descriptor is closed after a failed write too; the
    // write's error then outranks the close's.
    auto written = write_all(fd, bytes);
    // A failed close can be the first report of a failed write.
    if (::close(fd) != 0 && written) return os_error(errno);
    return written;
}

std::optional<std::uint64_t> regular_file_size(const UpdateDirectory& directory, const std::string& name)
{
    struct stat status {};
    if (::fstatat(directory.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    // The status describes a symbolic link itself, so a link fails this test, as a directory does.
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::expected<void, std::string> make_user_executable(const UpdateDirectory& directory, const std::string& name)
{
    struct stat status {};
    if (::fstatat(directory.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return os_error(errno);
    // The mask drops the file type bits and keeps the permissions: 0644 becomes 0744.
    if (::fchmodat(directory.fd(), name.c_str(), (status.st_mode & 07777) | S_IXUSR, 0) != 0) return os_error(errno);
    return {};
}

} // namespace kelva
