/*
 * Compiles the access policy JSON into remote patterns, admitted commands and per-window grants,
 * and throws at the first fault. JsonObject remembers which keys were read, so unknown ones can be
 * rejected only after the last read.
 */
#include "access_policy.hpp"

#include "generator_error.hpp"
#include "permissions.hpp"

#include <set>

namespace kelva::tools {
namespace {

std::vector<CompiledGrant> grants_for(std::span<const std::string> windows, bool local, std::size_t patterns)
{
    std::vector<CompiledGrant> grants;
    for (const auto& window : windows) {
        // -1 stands for local pages, other numbers index `remote_patterns`. Windows a and b with
        // `local` set and two patterns give six grants: a with -1, 0, 1, then b with the same.
        if (local) grants.push_back({window, -1});
        for (std::size_t i = 0; i < patterns; ++i) grants.push_back({window, static_cast<int>(i)});
    }
    return grants;
}

} // namespace

CompiledPolicy read_access_policy(const std::filesystem::path& file, std::span<const std::string> program_commands,
                                  const PatternValues& values)
{
    JsonObject policy = JsonObject::load(file);
    // These two values are not kept; reading them checks their type and marks the keys as known.
    policy.non_empty_string("identifier");
    policy.string("description");
    const auto windows = policy.strings("windows");
    if (windows.empty()) policy.fail(policy.key_of("windows"), "must name at least one window");
    const bool local = policy.boolean("local");

    CompiledPolicy compiled;
    for (auto& pattern : policy.objects("remote"))
        compiled.remote_patterns.push_back(read_remote_pattern(pattern, values));

    const auto permissions = policy.strings("permissions");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < permissions.size(); ++i) {
        const std::string key = policy.element_of("permissions", i);
        // insert reports false for a name already in the set, so the error points at the second
        // occurrence.
        if (!seen.insert(permissions[i]).second) policy.fail(key, backticked(permissions[i]) + " is listed twice");
        auto commands = granted_commands(permissions[i], program_commands);
        if (!commands) policy.fail(key, commands.error());
        compiled.commands.insert(compiled.commands.end(), commands->begin(), commands->end());
    }
    policy.reject_unknown_keys();

    compiled.grants = grants_for(windows, local, compiled.remote_patterns.size());
    return compiled;
}

} // namespace kelva::tools
