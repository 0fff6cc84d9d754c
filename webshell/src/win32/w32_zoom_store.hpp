#pragma once
// Zoom levels by origin, kept across runs in the application's folder under
// the user's local application data, in the file and form the Linux side keeps.

#include <string_view>

namespace webshell {

// The level kept for pages of `origin`, or the default when none (or no sound one) is kept.
double stored_zoom(std::string_view identifier, std::string_view origin);
// Best effort: a level that cannot be kept is simply not kept. The default level removes the origin's.
void store_zoom(std::string_view identifier, std::string_view origin, double level);

} // namespace webshell
