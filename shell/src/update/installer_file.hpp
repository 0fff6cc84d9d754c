#pragma once
// File operations inside the checked update directory. Names are single
// components; a symbolic link in their place is never followed.

#include "update/update_directory.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelva {

// Creates `name`, or empties it, and closes it again.
std::expected<void, std::string> create_empty_file(const UpdateDirectory& directory, const std::string& name);

// Appends all of `bytes` to an existing `name`; never creates it.
std::expected<void, std::string> append_to_file(const UpdateDirectory& directory, const std::string& name,
                                                std::string_view bytes);

// The size of `name` when it is a regular file.
std::optional<std::uint64_t> regular_file_size(const UpdateDirectory& directory, const std::string& name);

std::expected<void, std::string> make_user_executable(const UpdateDirectory& directory, const std::string& name);

} // namespace kelva
