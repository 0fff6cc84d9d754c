#pragma once
// The file name a save dialog proposes for a name that a server or page chose.

#include <string>
#include <string_view>

namespace webshell {

// The last path component, without leading dots (no hidden files), control
// characters as "_", cut to 255 bytes at a character boundary; "download"
// when nothing is left.
std::string proposed_download_name(std::string_view suggested);

} // namespace webshell
