/*
 * Turns the policy's remote patterns into a list of origins without duplicates, the assets' own
 * origin first.
 */
#include "win32/w32_scheme_origins.hpp"

#include <algorithm>

namespace webshell {

std::vector<std::string> call_scheme_origins(const Policy& policy, const PageNames& names)
{
    std::vector<std::string> origins{names.asset_origin()};
    const auto add = [&origins](std::string origin) {
        if (std::ranges::find(origins, origin) == origins.end()) origins.push_back(std::move(origin));
    };
    for (const RemotePattern& pattern : policy.remote_patterns) {
        const std::string prefix = std::string(pattern.scheme) + "://";
        add(prefix + std::string(pattern.host));
        // The wildcard entry stands beside the bare host's entry, not in its place, so such a
        // pattern adds up to two origins.
        if (pattern.subdomains) add(prefix + "*." + std::string(pattern.host));
    }
    return origins;
}

} // namespace webshell
