#pragma once
// The generated source that defines the application context and the build settings.

#include "access_policy.hpp"
#include "frontend_assets.hpp"
#include "manifest.hpp"

#include <string>
#include <vector>

namespace kelva::tools {

struct ContextInputs {
    const Manifest& manifest;
    const std::vector<AssetFile>& assets;
    const std::string& window_icon_rgba;
    const std::vector<std::string>& larger_icons_png;
    const CompiledPolicy& policy;
    const std::string& bridge_script;
    const std::string& panel_url;
    const std::string& platform_domain;
};

std::string context_source(const ContextInputs& in);

} // namespace kelva::tools
