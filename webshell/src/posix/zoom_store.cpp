// Zoom levels by origin, kept in the application's data directory across runs.

#include "posix/zoom_store.hpp"

#include "posix/data_directory.hpp"
#include "posix/small_file.hpp"
#include "core/zoom_levels.hpp"

#include <unistd.h>

#include <string>

namespace webshell {
namespace {

// What earlier versions kept: one level for every page.
constexpr const char* single_level_file = "zoom-level";

// A missing or refused file gives an empty map, so callers need no separate first-run case.
ZoomLevels read_levels(const std::filesystem::path& directory)
{
    const auto text = read_small_file(directory / zoom_levels_file, largest_zoom_levels_file);
    return text ? parse_zoom_levels(*text) : ZoomLevels{};
}

void write_levels(const std::filesystem::path& directory, const ZoomLevels& levels)
{
    replace_small_file(directory, zoom_levels_file, format_zoom_levels(levels));
}

} // namespace

double stored_zoom(std::string_view identifier, std::string_view origin)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    // Reading uses the plain path and does not ask for the directory to be made; only store_zoom
    // calls ensure_data_directory.
    if (directory.empty() || origin.empty()) return default_zoom;
    return zoom_of(read_levels(directory), origin);
}

void store_zoom(std::string_view identifier, std::string_view origin, double level)
{
    if (origin.empty()) return;
    const auto directory = ensure_data_directory(identifier);
    if (!directory) return;
    // The file holds the levels of all origins and is replaced whole, so the others are read first
    // and written back with the changed one.
    ZoomLevels levels = read_levels(*directory);
    levels.insert_or_assign(std::string(origin), level);
    write_levels(*directory, levels);
}

void adopt_single_zoom(std::string_view identifier, std::string_view origin)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty() || origin.empty()) return;
    const auto text = read_small_file(directory / single_level_file, largest_zoom_levels_file);
    // The usual case once the old file has been adopted: nothing is left to do.
    if (!text) return;
    ZoomLevels levels = read_levels(directory);
    if (const auto level = parse_zoom(*text); level && !levels.contains(origin)) {
        levels.insert_or_assign(std::string(origin), *level);
        // The write reports nothing, so success is judged by reading the file again. A default
        // level needs no entry, since stored_zoom gives the default for an absent origin anyway.
        write_levels(directory, levels);
        // Kept when the new file could not be written, to be taken next time.
        if (read_levels(directory).contains(origin) || *level == default_zoom) unlink((directory / single_level_file).c_str());
        return;
    }
    // Reached when the old text is no valid level or the origin already has its own; the old file
    // is of no use then.
    unlink((directory / single_level_file).c_str());
}

} // namespace webshell
