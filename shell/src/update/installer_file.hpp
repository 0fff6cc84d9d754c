#pragma once
// File operations inside the checked update directory. Names are single
// components; a symbolic link in their place is never followed, and no open
// waits (a named pipe in a file's place is refused at once).

#include "update/file_identity.hpp"
#include "update/update_directory.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelva {

// Creates `name`, or empties it when it is a regular file of one link, and
// closes it again; answers which file it is.
std::expected<FileIdentity, std::string> create_empty_file(const UpdateDirectory& directory, const std::string& name);

// Appends all of `bytes` to `name` when it is still the regular, singly linked
// file `file`; never creates it.
std::expected<void, std::string> append_to_file(const UpdateDirectory& directory, const std::string& name,
                                                const FileIdentity& file, std::string_view bytes);

// The size of `name` when it is still the regular, singly linked file `file`.
std::optional<std::uint64_t> installer_file_size(const UpdateDirectory& directory, const std::string& name,
                                                 const FileIdentity& file);

// Whether `name` is still the regular, singly linked file `file`.
bool is_installer_file(const UpdateDirectory& directory, const std::string& name, const FileIdentity& file);

std::expected<void, std::string> make_user_executable(const UpdateDirectory& directory, const std::string& name,
                                                      const FileIdentity& file);

} // namespace kelva
