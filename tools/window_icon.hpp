#pragma once
// The window icon: the first image of an .ico file, as 32x32 8-bit RGBA.

#include <filesystem>
#include <string>

namespace kelva::tools {

inline constexpr int window_icon_size = 32;

// Row by row, 4 bytes per pixel: 4096 bytes.
std::string decode_window_icon(const std::filesystem::path& ico);

} // namespace kelva::tools
