#include "panel_host.hpp"

#include "generator_error.hpp"
#include "host_name.hpp"

#include "main/panel_address.hpp"

#include "webshell/ascii.hpp"

namespace kelva::tools {
namespace {

constexpr std::string_view setting = "KELVA_PANEL_URL";

// The port's value: "0443" is 443 as well; the parser has checked the digits.
unsigned port_number(std::string_view port)
{
    unsigned value = 0;
    for (char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

} // namespace

std::string panel_host(std::string_view panel_url, std::string_view platform_domain, bool never_admitted)
{
    const std::string fallback = "panel." + std::string(platform_domain);
    const auto address = read_panel_address(panel_url);
    if (!address || !address->url) return fallback;
    const webshell::UrlParts& url = *address->url;
    const std::string scheme = webshell::ascii_lower(url.scheme);
    // Another scheme that merely starts with "http" still loads; the policy never trusts it.
    if (scheme != "https" && scheme != "http") return fallback;

    const bool other_port = !url.port.empty() && port_number(url.port) != 443;
    if (never_admitted && (scheme == "http" || other_port)) return fallback;

    const std::string quoted = backticked(panel_url);
    if (scheme == "http")
        throw GeneratorError(setting, quoted, "plain http: the access policy admits https pages only");
    if (other_port)
        throw GeneratorError(setting, quoted,
                             "port " + url.port + ": the access policy admits pages on the default https port only");
    const std::string host = webshell::ascii_lower(*url.host);
    if (!is_host_name(host))
        throw GeneratorError(setting, quoted,
                             "host " + backticked(host) + ": the access policy trusts host names only");
    return host;
}

} // namespace kelva::tools
