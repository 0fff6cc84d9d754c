#pragma once
// What the main window shows for the panel address fixed at build time.

#include "webshell/window_options.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace kelva {

// An address whose first four bytes are "http" must parse as an absolute URL
// (the error is the parser's reason); any other address shows the embedded start page.
std::expected<webshell::WindowContent, std::string> resolve_panel_address(std::string_view panel_url);

} // namespace kelva
