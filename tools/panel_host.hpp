#pragma once
// The host that the first remote pattern trusts.

#include <string>
#include <string_view>

namespace kelva::tools {

// The host of `panel_url` when it is an absolute http(s) address with a host;
// otherwise "panel." + the platform domain.
std::string panel_host(std::string_view panel_url, std::string_view platform_domain);

} // namespace kelva::tools
