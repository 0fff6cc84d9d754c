/*
 * Works out the application's directory from the environment or the password database, then
 * creates and checks it. Finding the path changes nothing on disk; ensure_data_directory does
 * that, and returns the path once type, owner and mode have passed.
 */
#include "posix/data_directory.hpp"

#include "webshell/errno_text.hpp"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webshell {
namespace {

std::filesystem::path home_directory()
{
    // An unset, empty or relative HOME falls through to the user's password entry.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// Relative values are ignored, as the base directory rules ask.
std::filesystem::path data_home()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    const std::filesystem::path home = home_directory();
    return home.empty() ? home : home / ".local" / "share";
}

std::string failure(const std::filesystem::path& path, std::string_view what)
{
    return "data directory " + path.string() + " " + std::string(what);
}

// Each missing component is made 0700, so that nothing new is open to others.
bool make_directories(const std::filesystem::path& path, int& error)
{
    std::filesystem::path built;
    for (const auto& part : path) {
        built /= part;
        // EEXIST also covers a plain file in the way: as a parent it makes the next mkdir fail, as
        // the last part it is caught by the directory check in ensure_data_directory.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path data_directory_path(std::string_view identifier)
{
    // The identifier has to be one name below the base; "a/b" or ".." would lead elsewhere and
    // gives an empty path.
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos || identifier.find('\0') != std::string_view::npos)
        return {};
    const std::filesystem::path base = data_home();
    return base.empty() ? base : base / std::string(identifier);
}

std::expected<std::filesystem::path, std::string> ensure_data_directory(std::string_view identifier)
{
    const std::filesystem::path path = data_directory_path(identifier);
    if (path.empty()) return std::unexpected("no data directory for identifier " + std::string(identifier));
    int error = 0;
    if (!make_directories(path, error)) return std::unexpected(failure(path, errno_text(error)));
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::unexpected(failure(path, errno_text(errno)));
    if (!S_ISDIR(status.st_mode)) return std::unexpected(failure(path, "is not a directory"));
    if (status.st_uid != ::geteuid()) return std::unexpected(failure(path, "is owned by another user"));
    // The mask takes in the set-id and sticky bits, so 0755 and 01700 are both reset, while an
    // exact 0700 needs no chmod.
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return std::unexpected(failure(path, errno_text(errno)));
    return path;
}

} // namespace webshell
