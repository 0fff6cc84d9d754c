#pragma once
// Paths as page text: JSON strings must be valid UTF-8, file names need not be.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelva {

// `bytes` with every ill-formed UTF-8 subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

std::string path_text(const std::filesystem::path& path);

// The path as a child's argument: its own bytes on POSIX systems; UTF-8 on
// Windows, which the launcher turns back into UTF-16 (an unpaired surrogate
// cannot survive that).
std::string path_argument(const std::filesystem::path& path);

} // namespace kelva
