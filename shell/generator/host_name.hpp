#pragma once
// Host names as the generator accepts them in patterns and settings.

#include <string>
#include <string_view>

namespace kelva::tools {

// Dot-separated, non-empty labels of lower-case letters, digits and inner hyphens.
bool is_host_name(std::string_view text);

} // namespace kelva::tools
