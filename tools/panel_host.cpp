/*
 * Reads the host out of a panel address with GLib's URI parser and falls back to a name built from
 * the platform domain.
 */
#include "panel_host.hpp"

#include "webshell/ascii.hpp"


#include <glib.h>

#include <memory>

namespace kelva::tools {

std::string panel_host(std::string_view panel_url, std::string_view platform_domain)
{
    // g_uri_parse needs a NUL-terminated string, which a string_view does not promise.
    const std::string text(panel_url);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                      g_uri_unref);
    if (uri) {
        const std::string scheme = webshell::ascii_lower(g_uri_get_scheme(uri.get()));
        const char* host = g_uri_get_host(uri.get());
        if ((scheme == "https" || scheme == "http") && host && *host) return webshell::ascii_lower(host);
    }
    // Unlike a parsed host, the domain keeps its letter case.
    return "panel." + std::string(platform_domain);
}

} // namespace kelva::tools
