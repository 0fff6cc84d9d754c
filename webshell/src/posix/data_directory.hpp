#pragma once
// The application's own directory for what it keeps across runs (cookies,
// zoom): $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace webshell {

// Empty when the identifier cannot name a directory of its own.
std::filesystem::path data_directory_path(std::string_view identifier);

// Creates the directory and its missing parents with mode 0700 and tightens an
// existing one to 0700; refuses one that is not a directory of this user.
std::expected<std::filesystem::path, std::string> ensure_data_directory(std::string_view identifier);

} // namespace webshell
