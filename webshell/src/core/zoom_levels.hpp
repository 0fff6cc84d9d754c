#pragma once
// Page zoom as browsers step it, and its stored form.

#include <cstddef>
#include <map>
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

// Levels by origin, one "origin level" line each. Lines that are not sound are
// dropped; an origin at the default level is not written.
using ZoomLevels = std::map<std::string, double, std::less<>>;
ZoomLevels parse_zoom_levels(std::string_view text);
std::string format_zoom_levels(const ZoomLevels& levels);
// The kept level of `origin`: the default for none, or for a page without an origin.
double zoom_of(const ZoomLevels& levels, std::string_view origin);

// The file the levels are kept in, in the application's own folder, on every system.
inline constexpr char zoom_levels_file[] = "zoom-levels";
// Far more origins than anyone zooms; a larger file is not ours.
inline constexpr std::size_t largest_zoom_levels_file = 256 * 1024;

// Ctrl+wheel: a notch scrolls by 1, a touchpad by fractions of it. The deltas
// add up, and a zoom step is taken for each whole notch they reach.
class WheelZoom {
public:
    // -1 (zoom in, the wheel pushed away), +1 (zoom out) or 0 (not yet a notch).
    int step(double delta);
    // A new document: what was left over does not count towards its first step.
    void reset() { remainder_ = 0; }

private:
    double remainder_ = 0;
};

} // namespace webshell
