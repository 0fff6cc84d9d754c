/*
 * Reads a frontend directory recursively into memory as assets with a key, a MIME type and their
 * bytes. A missing directory or index page is reported against the setting that named it, before
 * any file is read.
 */
#include "frontend_assets.hpp"

#include "generator_error.hpp"
#include "text_file.hpp"

#include "webshell/ascii.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kelva::tools {

std::string mime_type_of(const std::filesystem::path& file)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".ico", "image/vnd.microsoft.icon"},
    }};
    // Lower-casing makes `LOGO.PNG` match `.png`.
    const std::string extension = webshell::ascii_lower(file.extension().string());
    for (const auto& [suffix, type] : types)
        if (extension == suffix) return std::string(type);
    // Unlisted extensions, and files without one, are served as plain bytes.
    return "application/octet-stream";
}

std::vector<AssetFile> read_frontend_assets(const std::filesystem::path& dir, std::string_view file,
                                            std::string_view key)
{
    if (!std::filesystem::is_directory(dir)) throw GeneratorError(file, key, "no such directory: " + dir.string());
    if (!std::filesystem::is_regular_file(dir / "index.html"))
        throw GeneratorError(file, key, "no index.html in " + dir.string());

    std::vector<AssetFile> assets;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // For directory `dist`, the file `dist/js/app.js` gets the key `/js/app.js`;
        // generic_string keeps forward slashes on every platform.
        const auto relative = entry.path().lexically_relative(dir);
        assets.push_back({"/" + relative.generic_string(), mime_type_of(entry.path()), read_file(entry.path())});
    }
    // Directory iteration has no specified order, so sorting keeps the result stable for the same
    // files.
    std::ranges::sort(assets, {}, &AssetFile::key);
    return assets;
}

} // namespace kelva::tools
