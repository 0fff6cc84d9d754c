/*
 * Supplies the installer as a bare name, which carries no directory.
 */
#include "os/system_programs.hpp"

namespace kelva {

std::string package_installer_program() { return "msiexec"; }

} // namespace kelva
