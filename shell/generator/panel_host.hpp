#pragma once
// The host that the first remote pattern trusts.

#include <string>
#include <string_view>

namespace kelva::tools {

// The host of the panel address, read by the rule the main window follows. An
// address that the window does not load from the network, or that stops the
// program at start, leaves "panel." + the platform domain. A web address that
// the policy could never admit (plain http, a port other than 443, a host that
// is no host name) throws a GeneratorError naming KELVA_PANEL_URL.
// With never_admitted, a panel over plain http or on another port builds and is
// simply never trusted (reference builds, such as a page served from loopback).
std::string panel_host(std::string_view panel_url, std::string_view platform_domain, bool never_admitted = false);

} // namespace kelva::tools
