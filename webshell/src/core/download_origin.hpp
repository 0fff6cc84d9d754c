#pragma once
// Which page started a download, as far as the engine's request tells.

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// The serialised origin of an absolute address ("https://host[:port]"), empty
// when it has none that a page could hold (data:, about:, a malformed address).
std::string origin_of_address(std::string_view address);

struct DownloadRequest {
    std::string_view address;
    std::optional<std::string_view> referer;    // set by the engine; a page may only remove it
    std::optional<std::string_view> fetch_site; // Sec-Fetch-Site, set by the engine
};

// The origin of the page that started the download; empty when the request
// does not tell (then nothing may be admitted for it).
std::string download_initiator(const DownloadRequest& request);

} // namespace webshell
