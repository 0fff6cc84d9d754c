#include "remote_pattern.hpp"

#include "generator_error.hpp"
#include "host_name.hpp"

#include "webshell/ascii.hpp"

#include <algorithm>

namespace kelva::tools {
namespace {

// Names the first thing that keeps `host` from being a pattern host.
std::string host_problem(std::string_view host)
{
    if (host.empty()) return "empty host";
    if (host.find('$') != std::string_view::npos) return "unknown placeholder in " + backticked(host);
    if (host.find('@') != std::string_view::npos) return "a pattern host takes no user name: " + backticked(host);
    if (host.find('/') != std::string_view::npos) return "a pattern host takes no path: " + backticked(host);
    if (std::ranges::count(host, ':') == 1) return "a pattern host takes no port: " + backticked(host);
    if (host.find('*') != std::string_view::npos) return "`*` stands only for a leading `*.`: " + backticked(host);
    return "not a host name: " + backticked(host);
}

} // namespace

CompiledPattern read_remote_pattern(JsonObject& pattern, const PatternValues& values)
{
    const std::string scheme = pattern.string("scheme");
    const std::string written = pattern.string("host");
    pattern.reject_unknown_keys();
    if (scheme != "https" && scheme != "http")
        pattern.fail(pattern.key_of("scheme"), "expected \"https\" or \"http\", found " + backticked(scheme));

    const bool subdomains = written.starts_with("*.");
    const std::string written_name = subdomains ? written.substr(2) : written;
    std::string name = written_name;
    // A placeholder stands for the whole name, never for a part of one.
    if (name == "$PANEL_HOST")
        name = values.panel_host;
    else if (name == "$PLATFORM_DOMAIN")
        name = values.platform_domain;
    if (!is_host_name(webshell::ascii_lower(name)))
        pattern.fail(pattern.key_of("host"),
                     host_problem(name) + (name == written_name ? "" : " (from " + backticked(written) + ")"));
    return {scheme, webshell::ascii_lower(name), subdomains};
}

} // namespace kelva::tools
