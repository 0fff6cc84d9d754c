/*
 * Decides which callers may run a command and which pages count as known at all. Both admits and
 * admits_page parse the caller's origin once and test grants through grant_matches, which compares
 * the window first and then either the local origin or a remote pattern. Without a matching grant
 * the answer is no.
 */
#include "webshell/policy.hpp"

#include <algorithm>

namespace webshell {
namespace {

// `prefix` must be one or more labels, none of them empty.
bool is_label_sequence(std::string_view prefix)
{
    return !prefix.empty() && !prefix.starts_with('.') && !prefix.ends_with('.') &&
           prefix.find("..") == std::string_view::npos;
}

const CommandGrants* grants_of(const Policy& policy, std::string_view command)
{
    const auto found = std::ranges::find(policy.commands, command, &CommandGrants::command);
    return found == policy.commands.end() ? nullptr : &*found;
}

} // namespace

bool matches(const RemotePattern& pattern, const Origin& origin)
{
    // parse_origin has already dropped default ports, so a port still present is an unusual one
    // and no pattern covers it.
    if (origin.scheme != pattern.scheme || origin.port || pattern.host.empty()) return false;
    const std::string_view host = origin.host;
    if (host.starts_with('[')) return false;
    if (!pattern.subdomains) return host == pattern.host;
    // For the pattern host "example.com", "a.example.com" leaves the prefix "a." and matches.
    // "badexample.com" leaves "bad", which has no dot, and fails. The bare "example.com" is too
    // short: a subdomain pattern does not include the host itself.
    if (host.size() <= pattern.host.size() + 1 || !host.ends_with(pattern.host)) return false;
    const std::string_view prefix = host.substr(0, host.size() - pattern.host.size());
    return prefix.ends_with('.') && is_label_sequence(prefix.substr(0, prefix.size() - 1));
}

namespace {

bool grant_matches(const Policy& policy, std::string_view local_origin, const Grant& grant, const Caller& caller,
                   const std::optional<Origin>& remote)
{
    if (grant.window != caller.window) return false;
    // Local origins are compared as text, so one that parse_origin cannot read still works here.
    if (grant.context == PageContext::local) return caller.origin == local_origin;
    // The negative test must precede the cast, which would turn -1 into a huge index.
    if (!remote || grant.remote_pattern < 0) return false;
    const auto index = static_cast<std::size_t>(grant.remote_pattern);
    return index < policy.remote_patterns.size() && matches(policy.remote_patterns[index], *remote);
}

} // namespace

bool admits(const Policy& policy, std::string_view local_origin, std::string_view command, const Caller& caller)
{
    // Refused first, as an empty caller origin would otherwise equal an empty local_origin.
    if (caller.origin.empty()) return false;
    const CommandGrants* entry = grants_of(policy, command);
    if (!entry) return false;
    const std::optional<Origin> remote = parse_origin(caller.origin);
    return std::ranges::any_of(entry->grants, [&](const Grant& grant) {
        return grant_matches(policy, local_origin, grant, caller, remote);
    });
}

bool admits_page(const Policy& policy, std::string_view local_origin, const Caller& caller)
{
    if (caller.origin.empty()) return false;
    const std::optional<Origin> remote = parse_origin(caller.origin);
    // One matching grant of any command is enough; a command without grants admits no page.
    return std::ranges::any_of(policy.commands, [&](const CommandGrants& entry) {
        return std::ranges::any_of(entry.grants, [&](const Grant& grant) {
            return grant_matches(policy, local_origin, grant, caller, remote);
        });
    });
}

std::string refusal_text(std::string_view command)
{
    std::string text = "Command ";
    text += command;
    text += " not allowed by ACL";
    return text;
}

} // namespace webshell
