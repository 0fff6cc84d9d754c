#pragma once
// The file names of a download: the one a save dialog proposes for a name
// that a server or page chose, the hidden one it is written under, and the
// free variants beside a name that is taken.

#include <cstddef>
#include <string>
#include <string_view>

namespace webshell {

// The bytes of a file name that the usual file systems take.
inline constexpr std::size_t usual_name_max = 255;

// The last path component, without leading dots (no hidden files), control
// characters as "_", fitted to `name_max` bytes; "download" when nothing is left.
std::string proposed_download_name(std::string_view suggested, std::size_t name_max = usual_name_max);

// `name` cut by whole UTF-8 characters to at most `name_max` bytes, keeping
// its extension while a character before it stays.
std::string fitted_file_name(std::string_view name, std::size_t name_max);

// "stem (n).ext", fitted the same way.
std::string numbered_file_name(std::string_view name, unsigned n, std::size_t name_max);

// ".<name>.<tag>.part", with as much of the name's start as fits.
std::string partial_file_name(std::string_view name, std::string_view tag, std::size_t name_max);

} // namespace webshell
