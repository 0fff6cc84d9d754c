// Zoom levels by origin, kept in the application's data directory across runs.

#include "posix/zoom_store.hpp"

#include "posix/data_directory.hpp"
#include "core/zoom_levels.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace webshell {
namespace {

constexpr const char* file_name = "zoom-levels";
// What earlier versions kept: one level for every page.
constexpr const char* single_level_file = "zoom-level";
// Far more origins than anyone zooms; a larger file is not ours.
constexpr std::size_t largest_file = 256 * 1024;

std::optional<std::string> read_small(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    ssize_t size = 0;
    while ((size = read(fd, chunk, sizeof chunk)) > 0 && text.size() <= largest_file) text.append(chunk, static_cast<std::size_t>(size));
    close(fd);
    if (size < 0 || text.size() > largest_file) return std::nullopt;
    return text;
}

ZoomLevels read_levels(const std::filesystem::path& directory)
{
    const auto text = read_small(directory / file_name);
    return text ? parse_zoom_levels(*text) : ZoomLevels{};
}

void write_levels(const std::filesystem::path& directory, const ZoomLevels& levels)
{
    // Written aside and renamed, so a crash never leaves half a file.
    const std::string text = format_zoom_levels(levels);
    const std::filesystem::path temporary = directory / (std::string(file_name) + ".new");
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written || rename(temporary.c_str(), (directory / file_name).c_str()) != 0) unlink(temporary.c_str());
}

} // namespace

double stored_zoom(std::string_view identifier, std::string_view origin)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty() || origin.empty()) return default_zoom;
    const ZoomLevels levels = read_levels(directory);
    const auto found = levels.find(origin);
    return found == levels.end() ? default_zoom : found->second;
}

void store_zoom(std::string_view identifier, std::string_view origin, double level)
{
    if (origin.empty()) return;
    const auto directory = ensure_data_directory(identifier);
    if (!directory) return;
    ZoomLevels levels = read_levels(*directory);
    levels.insert_or_assign(std::string(origin), level);
    write_levels(*directory, levels);
}

void adopt_single_zoom(std::string_view identifier, std::string_view origin)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty() || origin.empty()) return;
    const auto text = read_small(directory / single_level_file);
    if (!text) return;
    ZoomLevels levels = read_levels(directory);
    if (const auto level = parse_zoom(*text); level && !levels.contains(origin)) {
        levels.insert_or_assign(std::string(origin), *level);
        write_levels(directory, levels);
        // Kept when the new file could not be written, to be taken next time.
        if (read_levels(directory).contains(origin) || *level == default_zoom) unlink((directory / single_level_file).c_str());
        return;
    }
    unlink((directory / single_level_file).c_str());
}

} // namespace webshell
