#include "main/panel_address.hpp"

#include "webshell/ascii.hpp"

namespace kelva {

std::expected<PanelAddress, std::string> read_panel_address(std::string_view panel_url)
{
    if (!panel_url.starts_with("http"))
        return PanelAddress{{webshell::WindowContent::Kind::asset, "index.html"}, std::nullopt};

    auto url = webshell::parse_absolute_url(panel_url);
    if (!url) return std::unexpected(std::move(url.error()));
    // Web addresses need a host, as a standard URL parser requires.
    const std::string scheme = webshell::ascii_lower(url->scheme);
    if ((scheme == "http" || scheme == "https") && (!url->host || url->host->empty()))
        return std::unexpected("empty host");
    return PanelAddress{{webshell::WindowContent::Kind::external, std::string(panel_url)}, std::move(*url)};
}

} // namespace kelva
