#include "core/download_origin.hpp"

#include "webshell/absolute_url.hpp"
#include "webshell/ascii.hpp"

namespace webshell {

std::string origin_of_address(std::string_view address)
{
    const auto url = parse_absolute_url(address);
    // An escaped host names nothing the engine would serialise as an origin.
    if (!url || !url->host || url->host->empty() || url->host->find('%') != std::string::npos) return {};
    std::string origin = url->scheme + "://" + *url->host;
    if (!url->port.empty()) origin += ":" + std::to_string(std::stoul(url->port));
    return ascii_lower(origin);
}

std::string download_initiator(const DownloadRequest& request)
{
    const std::string_view address = request.address;
    // A blob: address names the origin of the document that made it.
    if (address.size() > 5 && ascii_lower(address.substr(0, 5)) == "blob:") return origin_of_address(address.substr(5));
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
