#include "permissions.hpp"

#include "generator_error.hpp"

#include "webshell/facilities.hpp"

namespace kelva::tools {
namespace {

std::string permission(std::string_view prefix, std::string_view command)
{
    std::string name(prefix);
    for (char c : command) name += c == '_' ? '-' : c;
    return name;
}

std::expected<std::vector<std::string>, std::string> facility_default(std::string_view permission)
{
    constexpr std::string_view prefix = "core:";
    constexpr std::string_view suffix = ":default";
    if (permission.starts_with(prefix) && permission.ends_with(suffix) &&
        permission.size() > prefix.size() + suffix.size()) {
        const auto name = permission.substr(prefix.size(), permission.size() - prefix.size() - suffix.size());
        for (const auto& facility : webshell::builtin_facilities())
            if (facility.name == name)
                return std::vector<std::string>(facility.default_commands.begin(), facility.default_commands.end());
    }
    return std::unexpected("unknown permission " + backticked(permission));
}

} // namespace

std::string allow_permission(std::string_view command) { return permission("allow-", command); }
std::string deny_permission(std::string_view command) { return permission("deny-", command); }

std::expected<std::vector<std::string>, std::string> granted_commands(std::string_view permission,
                                                                     std::span<const std::string> program_commands)
{
    if (permission.starts_with("core:")) return facility_default(permission);
    for (const auto& command : program_commands) {
        if (permission == allow_permission(command)) return std::vector<std::string>{command};
        if (permission == deny_permission(command))
            return std::unexpected(backticked(permission) +
                                   " is a deny permission; a grant lists allow permissions only");
    }
    return std::unexpected("unknown permission " + backticked(permission));
}

} // namespace kelva::tools
