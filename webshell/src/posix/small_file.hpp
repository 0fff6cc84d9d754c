#pragma once
// Small files the layer keeps in its data directory: read with a size bound,
// replaced whole so that a crash never leaves half of one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// Nothing for a missing file, a link, anything but a regular file, or one
// larger than `limit` bytes.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit);

// Written aside (mode 0600), flushed, and renamed over `name` in `directory`.
bool replace_small_file(const std::filesystem::path& directory, std::string_view name, std::string_view text);

} // namespace webshell
