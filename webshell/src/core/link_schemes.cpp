#include "core/link_schemes.hpp"

#include "webshell/absolute_url.hpp"
#include "webshell/ascii.hpp"

#include <array>

namespace webshell {

std::string uri_scheme(std::string_view uri)
{
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = uri.substr(0, colon);
    if (!is_uri_scheme(scheme)) return {};
    return ascii_lower(scheme);
}

bool is_web_address(std::string_view uri)
{
    const std::string scheme = uri_scheme(uri);
    return scheme == "http" || scheme == "https";
}

bool engine_shows(std::string_view uri, std::string_view asset_scheme)
{
    const std::array<std::string_view, 7> shown{"http", "https", "about", "data", "blob", "file", asset_scheme};
    const std::string scheme = uri_scheme(uri);
    if (scheme.empty()) return true;
    for (const auto name : shown)
        if (scheme == name) return true;
    return false;
}

} // namespace webshell
