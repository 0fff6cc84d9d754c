#include "update/update_directory.hpp"

#include "update/path_text.hpp"

#include "webshell/errno_text.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelva {
namespace {

std::unexpected<DirectoryRefusal> os_refusal(int error)
{
    return std::unexpected(DirectoryRefusal{DirectoryProblem::os_error, webshell::errno_text(error)});
}

std::unexpected<DirectoryRefusal> unsafe_refusal(DirectoryProblem problem, const std::filesystem::path& path,
                                                 std::string_view what)
{
    return std::unexpected(DirectoryRefusal{problem, "update directory " + path_text(path) + " " + std::string(what)});
}

} // namespace

std::filesystem::path update_directory_path()
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    return base / "kelva-update";
}

std::expected<UpdateDirectory, DirectoryRefusal> UpdateDirectory::prepare()
{
    const std::filesystem::path path = update_directory_path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(DirectoryRefusal{DirectoryProblem::os_error, error.message()});
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return os_refusal(errno);
    return open(path);
}

std::expected<UpdateDirectory, DirectoryRefusal> UpdateDirectory::open(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int open_error = errno;
        struct stat link_status {};
        if (::lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode))
            return unsafe_refusal(DirectoryProblem::symbolic_link, path, "is a symbolic link");
        return os_refusal(open_error);
    }
    UpdateDirectory directory(fd, path);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return os_refusal(errno);
    if (status.st_uid != ::geteuid())
        return unsafe_refusal(DirectoryProblem::foreign_owner, path, "is owned by another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return unsafe_refusal(DirectoryProblem::open_to_others, path, "is writable by other users");
    return directory;
}

UpdateDirectory::UpdateDirectory(UpdateDirectory&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_))
{
}

UpdateDirectory::~UpdateDirectory()
{
    if (handle_ >= 0) ::close(handle_);
}

} // namespace kelva
