#pragma once

#include "webshell/builder.hpp"

#include <string>

namespace kelva {

// Registers the empty download slot before anything else, then opens the main window.
webshell::SetupStep make_setup_step(std::string panel_url, std::string window_title);

} // namespace kelva
