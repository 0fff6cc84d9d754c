#include "main/panel_address.hpp"

#include "main/absolute_url.hpp"

namespace kelva {
namespace {

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

} // namespace

std::expected<webshell::WindowContent, std::string> resolve_panel_address(std::string_view panel_url)
{
    if (!panel_url.starts_with("http"))
        return webshell::WindowContent{webshell::WindowContent::Kind::asset, "index.html"};

    auto url = parse_absolute_url(panel_url);
    if (!url) return std::unexpected(std::move(url.error()));
    // Web addresses need a host, as a standard URL parser requires.
    if ((equals_ascii_case_blind(url->scheme, "http") || equals_ascii_case_blind(url->scheme, "https")) &&
        (!url->host || url->host->empty()))
        return std::unexpected("empty host");
    return webshell::WindowContent{webshell::WindowContent::Kind::external, std::string(panel_url)};
}

} // namespace kelva
