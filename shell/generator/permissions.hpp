#pragma once
// Permission names and the commands that each one admits.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::tools {

// "allow-" / "deny-" + the command name with "-" for "_".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// The commands that granting `permission` admits, in order, or why it cannot be granted.
std::expected<std::vector<std::string>, std::string> granted_commands(std::string_view permission,
                                                                     std::span<const std::string> program_commands);

} // namespace kelva::tools
