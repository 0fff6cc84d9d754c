#pragma once
// Where a finished download goes: the name the user chose, never over a file
// the user did not agree to replace.

#include <cstddef>
#include <expected>
#include <string>

namespace webshell {

// The bytes of a file name that the file system of `folder` takes.
std::size_t file_name_max(const std::string& folder);

enum class Move { done, name_taken, failed }; // failed: errno says why

// Moves `from` to `to` only while nothing has that name, also where the file
// system has neither an atomic no-replace rename nor hard links.
Move move_without_replacing(const std::string& from, const std::string& to);

// Moves the finished `partial` to `chosen` or, when that name is taken and
// replacing it was not agreed, to the first free "name (n).ext" beside it.
// The path it went to, or the errno of the failure (`partial` then stays).
std::expected<std::string, int> place_download(const std::string& partial, const std::string& chosen, bool replace);

} // namespace webshell
