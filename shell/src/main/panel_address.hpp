#pragma once
// The panel address fixed at build time, read by the one rule that both the
// main window and the build's access policy follow.

#include "webshell/absolute_url.hpp"
#include "webshell/window_options.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelva {

struct PanelAddress {
    webshell::WindowContent content;
    std::optional<webshell::UrlParts> url; // the parsed address, when the window loads it from the network
};

// An address whose first four bytes are "http" must parse as an absolute URL
// (the error is the parser's reason); any other address shows the embedded start page.
std::expected<PanelAddress, std::string> read_panel_address(std::string_view panel_url);

} // namespace kelva
