#pragma once
// One remote page pattern of the access policy, read from its written form.

#include "json_object.hpp"

#include <string>

namespace kelva::tools {

struct PatternValues {
    std::string panel_host;      // the host written as $PANEL_HOST
    std::string platform_domain; // the host written as $PLATFORM_DOMAIN
};

struct CompiledPattern {
    std::string scheme;
    std::string host;
    bool subdomains; // written as "*." + host
};

CompiledPattern read_remote_pattern(JsonObject& pattern, const PatternValues& values);

} // namespace kelva::tools
