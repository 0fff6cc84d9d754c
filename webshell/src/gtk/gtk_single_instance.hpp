#pragma once

#include "gtk/wkg_views.hpp"

#include <string>

namespace webshell {

// True when another instance of `identifier` runs: it was asked to present
// its window, and this start ends.
bool present_running_instance(const std::string& identifier, Views& views);

} // namespace webshell
