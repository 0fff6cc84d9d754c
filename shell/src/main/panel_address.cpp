#include "main/panel_address.hpp"

#include <glib.h>

#include <memory>

namespace kelva {

std::expected<webshell::WindowContent, std::string> resolve_panel_address(std::string_view panel_url)
{
    if (!panel_url.starts_with("http"))
        return webshell::WindowContent{webshell::WindowContent::Kind::asset, "index.html"};

    const std::string address(panel_url);
    GError* error = nullptr;
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, &error),
                                                      g_uri_unref);
    if (!uri) {
        std::string reason = error->message;
        g_error_free(error);
        return std::unexpected(std::move(reason));
    }
    // Web addresses need a host, as a standard URL parser requires.
    const std::string scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    if ((g_ascii_strcasecmp(scheme.c_str(), "http") == 0 || g_ascii_strcasecmp(scheme.c_str(), "https") == 0) &&
        (!host || !*host))
        return std::unexpected("empty host");
    return webshell::WindowContent{webshell::WindowContent::Kind::external, address};
}

} // namespace kelva
