#pragma once
// An argument list as one Windows command line, quoted so that both
// CommandLineToArgvW and the C runtime give back exactly the list.

#include <optional>
#include <string>
#include <vector>

namespace kelva {

// nullopt when the program holds a double quote, which its token cannot carry.
std::optional<std::string> windows_command_line(const std::vector<std::string>& argv);

// The arguments after the program alone, quoted the same way (the parameters
// of a start through the shell's "runas" verb).
std::string windows_argument_line(const std::vector<std::string>& argv);

} // namespace kelva
