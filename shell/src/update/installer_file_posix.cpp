#include "update/installer_file.hpp"

#include "webshell/errno_text.hpp"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelva {
namespace {

std::unexpected<std::string> os_error(int error) { return std::unexpected(webshell::errno_text(error)); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // The close's own error, which can be the first report of a failed write.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

FileIdentity identity_of(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Opens `name` without following a link and without waiting for a pipe's
// other end, and keeps it only when it is a regular file of one link (and,
// given `expected`, that very file). The errno of a refusal: a file that is
// not the one expected counts as gone, a second link as one too many.
std::expected<Descriptor, int> open_regular(const UpdateDirectory& directory, const std::string& name, int flags,
                                            const FileIdentity* expected, struct stat& status)
{
    Descriptor fd(::openat(directory.fd(), name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return std::unexpected(errno);
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(errno);
    if (!S_ISREG(status.st_mode)) return std::unexpected(expected ? ENOENT : EINVAL);
    if (status.st_nlink != 1) return std::unexpected(EMLINK);
    if (expected && identity_of(status) != *expected) return std::unexpected(ENOENT);
    return fd;
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace

std::expected<FileIdentity, std::string> create_empty_file(const UpdateDirectory& directory, const std::string& name)
{
    struct stat status {};
    // Emptied only once it is known to be ours alone: O_TRUNC would act before any check.
    auto fd = open_regular(directory, name, O_WRONLY | O_CREAT, nullptr, status);
    if (!fd) return os_error(fd.error());
    if (status.st_size != 0 && ::ftruncate(fd->get(), 0) != 0) return os_error(errno);
    if (const int error = fd->close()) return os_error(error);
    return identity_of(status);
}

std::expected<void, std::string> append_to_file(const UpdateDirectory& directory, const std::string& name,
                                                const FileIdentity& file, std::string_view bytes)
{
    struct stat status {};
    auto fd = open_regular(directory, name, O_WRONLY | O_APPEND, &file, status);
    if (!fd) return os_error(fd.error());
    auto written = write_all(fd->get(), bytes);
    if (const int error = fd->close(); error != 0 && written) return os_error(error);
    return written;
}

std::optional<std::uint64_t> installer_file_size(const UpdateDirectory& directory, const std::string& name,
                                                 const FileIdentity& file)
{
    struct stat status {};
    if (!open_regular(directory, name, O_RDONLY, &file, status)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

bool is_installer_file(const UpdateDirectory& directory, const std::string& name, const FileIdentity& file)
{
    struct stat status {};
    return open_regular(directory, name, O_RDONLY, &file, status).has_value();
}

std::expected<void, std::string> make_user_executable(const UpdateDirectory& directory, const std::string& name,
                                                      const FileIdentity& file)
{
    struct stat status {};
    auto fd = open_regular(directory, name, O_RDONLY, &file, status);
    if (!fd) return os_error(fd.error());
    if (::fchmod(fd->get(), (status.st_mode & 07777) | S_IXUSR) != 0) return os_error(errno);
    return {};
}

} // namespace kelva
