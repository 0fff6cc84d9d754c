#pragma once
// What a link's scheme says about where it goes, the same for every backend.

#include <string>
#include <string_view>

namespace webshell {

// The scheme of `uri` in lower case; empty when it has none.
std::string uri_scheme(std::string_view uri);
// http or https: the user's browser takes it.
bool is_web_address(std::string_view uri);
// Whether the web view shows `uri` itself (an address with no scheme counts).
bool engine_shows(std::string_view uri, std::string_view asset_scheme);

} // namespace webshell
