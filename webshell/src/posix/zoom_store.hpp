#pragma once

#include <string_view>

namespace webshell {

// The level kept for pages of `origin`, or the default when none (or no sound one) is kept.
double stored_zoom(std::string_view identifier, std::string_view origin);
// Best effort: a level that cannot be kept is simply not kept. The default level removes the origin's.
void store_zoom(std::string_view identifier, std::string_view origin, double level);
// Earlier versions kept one level for every page; it becomes the level of
// `origin` (the main window's first page) unless that has one, and is removed.
void adopt_single_zoom(std::string_view identifier, std::string_view origin);

} // namespace webshell
