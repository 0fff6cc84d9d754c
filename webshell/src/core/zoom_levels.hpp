#pragma once
// Page zoom as browsers step it, and its stored form.

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

inline constexpr double default_zoom = 1.0;

double zoom_in(double level);
double zoom_out(double level);
// A stored level, or nothing for text that is not one of ours.
std::optional<double> parse_zoom(std::string_view text);
std::string format_zoom(double level);

} // namespace webshell
