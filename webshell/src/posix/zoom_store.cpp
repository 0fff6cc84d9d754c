// The zoom level, kept in the application's data directory across runs.

#include "posix/zoom_store.hpp"

#include "posix/data_directory.hpp"
#include "posix/small_file.hpp"
#include "core/zoom_levels.hpp"

namespace webshell {
namespace {

constexpr const char* file_name = "zoom-level";

} // namespace

double stored_zoom(std::string_view identifier)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty()) return default_zoom;
    const auto text = read_small_file(directory / file_name, 64);
    if (!text || text->empty()) return default_zoom;
    return parse_zoom(*text).value_or(default_zoom);
}

void store_zoom(std::string_view identifier, double level)
{
    const auto directory = ensure_data_directory(identifier);
    if (directory) replace_small_file(*directory, file_name, format_zoom(level));
}

} // namespace webshell
