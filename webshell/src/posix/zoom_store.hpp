#pragma once

#include <string_view>

namespace webshell {

// The level kept for the application, or the default when none (or no sound one) is kept.
double stored_zoom(std::string_view identifier);
// Best effort: a level that cannot be kept is simply not kept.
void store_zoom(std::string_view identifier, double level);

} // namespace webshell
