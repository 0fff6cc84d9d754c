#include "download_origin.hpp"

#include "webshell/ascii.hpp"

#include <glib.h>

namespace webshell {

std::string origin_of_address(std::string_view address)
{
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && host && *host) {
        origin = std::string(scheme) + "://" + host;
        if (const int port = g_uri_get_port(uri); port >= 0) origin += ":" + std::to_string(port);
        origin = ascii_lower(origin);
    }
    g_uri_unref(uri);
    return origin;
}

std::string download_initiator(const DownloadRequest& request)
{
    const std::string_view address = request.address;
    // A blob: address names the origin of the document that made it.
    if (address.size() > 5 && g_ascii_strncasecmp(address.data(), "blob:", 5) == 0)
        return origin_of_address(address.substr(5));
    const std::string own = origin_of_address(address);
    if (!own.starts_with("https://") && !own.starts_with("http://")) return {};
    // The engine names the page that made the request; a page can cut that
    // to its origin or remove it, never name another.
    if (request.referer && !request.referer->empty()) return origin_of_address(*request.referer);
    // Without a referrer, only a request of the address's own origin (or one
    // the user made) tells who asked.
    if (!request.fetch_site || *request.fetch_site == "same-origin" || *request.fetch_site == "none") return own;
    return {};
}

} // namespace webshell
