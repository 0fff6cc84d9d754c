#pragma once
// The file name an installer is stored under, and the kind its ending tells.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelva {

enum class InstallerKind { windows_program, windows_package, appimage, debian_package };

// The kind told by the end of `file_name`, letter case ignored; nullopt for
// any other ending.
std::optional<InstallerKind> installer_kind_of(std::string_view file_name);

// The page's name reduced to a safe single component of an accepted kind, or
// the error text "bad installer name" / "unsupported installer kind".
std::expected<std::string, std::string> clean_installer_name(std::string_view filename);

} // namespace kelva
