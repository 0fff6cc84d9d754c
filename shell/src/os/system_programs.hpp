#pragma once
// Outside programs that belong to the operating system itself.

#include <string>

namespace kelva {

// The program that installs a Windows installer package: on Windows the one
// in the system directory (never a search, never the file association); on
// other systems "msiexec" through the search path, where it is rarely found.
std::string package_installer_program();

} // namespace kelva
