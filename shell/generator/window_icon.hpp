#pragma once
// The window icon: the first image of an .ico file, as 32x32 8-bit RGBA.

#include <filesystem>
#include <string>
#include <vector>

namespace kelva::tools {

inline constexpr int window_icon_size = 32;

// Row by row, 4 bytes per pixel: 4096 bytes.
std::string decode_window_icon(const std::filesystem::path& ico);

// The PNG files of other sizes than the window icon's, each size once, in the
// order given: the larger images a window may offer beside the 32x32 one.
std::vector<std::string> larger_window_icons(const std::vector<std::filesystem::path>& pngs);

} // namespace kelva::tools
