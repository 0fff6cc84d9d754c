// The zoom level, kept in the application's data directory across runs.

#include "posix/zoom_store.hpp"

#include "posix/data_directory.hpp"
#include "core/zoom_levels.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace webshell {
namespace {

constexpr const char* file_name = "zoom-level";

} // namespace

double stored_zoom(std::string_view identifier)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty()) return default_zoom;
    const int fd = open((directory / file_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return default_zoom;
    char text[64];
    const ssize_t size = read(fd, text, sizeof text);
    close(fd);
    if (size <= 0) return default_zoom;
    return parse_zoom(std::string_view(text, static_cast<std::size_t>(size))).value_or(default_zoom);
}

void store_zoom(std::string_view identifier, double level)
{
    const auto directory = ensure_data_directory(identifier);
    if (!directory) return;
    // Written aside and renamed, so a crash never leaves half a number.
    const std::string text = format_zoom(level);
    const std::filesystem::path temporary = *directory / (std::string(file_name) + ".new");
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written || rename(temporary.c_str(), (*directory / file_name).c_str()) != 0) unlink(temporary.c_str());
}

} // namespace webshell
