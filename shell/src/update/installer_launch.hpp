#pragma once
// Starting a downloaded installer the way its kind is started.

#include "os/child_process.hpp"
#include "update/file_identity.hpp"
#include "update/update_directory.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace kelva {

// The program and arguments for `installer`, chosen by its file name's ending;
// output goes to the null device.
ChildSpec installer_start_spec(const std::filesystem::path& installer);

// Starts `installer`, a file of `directory`, without waiting for it, once it is
// still the file `file` that the download wrote. An AppImage is made executable
// by its owner first. Returns the description of a failure.
std::expected<void, std::string> launch_installer(const UpdateDirectory& directory,
                                                  const std::filesystem::path& installer, const FileIdentity& file);

} // namespace kelva
