#pragma once
// The embedded assets: every regular file of the frontend directory.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::tools {

struct AssetFile {
    std::string key; // "/" + path relative to the frontend directory
    std::string mime_type;
    std::string bytes;
};

std::string mime_type_of(const std::filesystem::path& file);

// Sorted by key. `file` and `key` name where the directory was given, for errors.
std::vector<AssetFile> read_frontend_assets(const std::filesystem::path& dir, std::string_view file,
                                            std::string_view key);

} // namespace kelva::tools
