#pragma once
// The application manifest: identity, frontend directory, icons, page settings
// and the program's commands.

#include <filesystem>
#include <string>
#include <vector>

namespace kelva::tools {

struct Manifest {
    std::string file;
    std::string product_name;
    std::string version;
    std::string identifier;
    std::filesystem::path frontend_dir; // resolved against the manifest's directory
    std::filesystem::path window_icon;  // the first .ico of the icon list
    std::vector<std::filesystem::path> png_icons; // the .png files of the icon list, in its order
    bool global_api;
    // The page API's global and the schemes of the assets and the calls.
    std::string page_global;
    std::string asset_scheme;
    std::string call_scheme;
    std::vector<std::string> commands;
    std::filesystem::path access_policy;
};

Manifest read_manifest(const std::filesystem::path& file);

} // namespace kelva::tools
