#pragma once
// Produced at build time by the generator (shell/generator/) from the manifest, the
// access policy, the frontend directory, the icon and the bridge script.

#include "webshell/app_context.hpp"

#include <string_view>

namespace kelva::generated {

// The application context: a constant of the program, complete before main runs.
const webshell::AppContext& app_context();

// The bridge script with the platform domain filled in.
std::string_view bridge_script();

// Build settings.
std::string_view panel_url();
std::string_view platform_domain();

} // namespace kelva::generated
