/*
 * Answers from memory: a request for host localhost gets the first asset whose path equals its own
 * exactly, and any other request ends in a not-found error.
 */
#include "gtk/wkg_asset_scheme.hpp"

#include "glib/glib_owned.hpp"

#include <cstring>
#include <string>
#include <string_view>

namespace webshell {

void serve_asset(WebKitURISchemeRequest* request, const AppContext& context)
{
    const auto uri = glib::Owned<GUri>::adopt(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (host && std::strcmp(host, "localhost") == 0) {
        for (const auto& asset : context.assets) {
            if (asset.path != path) continue;
            // The stream reads the asset's bytes in place, with no copy and no destroy function,
            // so they must outlive the request.
            const auto stream = glib::Owned<GInputStream>::adopt(g_memory_input_stream_new_from_data(
                asset.bytes.data(), static_cast<gssize>(asset.bytes.size()), nullptr));
            webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(asset.bytes.size()),
                                             std::string(asset.mime_type).c_str());
            return;
        }
    }
    // An address that does not parse leaves the host null and ends here too, as does another host.
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no embedded asset at %s", std::string(path).c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

} // namespace webshell
