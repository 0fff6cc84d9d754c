/*
 * Steps a zoom level up and down a fixed ladder, and reads and writes a level as a line of text.
 * Stepping works from levels between the rungs too, and stays at the end of the ladder once there.
 */
#include "zoom_levels.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace webshell {
namespace {

constexpr std::array<double, 15> steps{0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};
// Levels a step apart differ by far more; this only absorbs rounding.
constexpr double tolerance = 0.001;

} // namespace

// From 0.67 the first step above 0.671 is 0.75; from 4.0 there is none, so 4.0 stays.
double zoom_in(double level)
{
    for (const double step : steps)
        if (step > level + tolerance) return step;
    return steps.back();
}

double zoom_out(double level)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (*step < level - tolerance) return *step;
    return steps.front();
}

std::optional<double> parse_zoom(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    double level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // The whole text must be the number, so "1.5x" is refused; from_chars also reads "inf" and
    // "nan", hence the finite check.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(level)) return std::nullopt;
    if (level < steps.front() - tolerance || level > steps.back() + tolerance) return std::nullopt;
    return level;
}

std::string format_zoom(double level)
{
    // Not printf: the locale may want a decimal comma, which parse_zoom refuses.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, level, std::chars_format::general, 4);
    return error == std::errc() ? std::string(text, end) + "\n" : "1\n";
}

} // namespace webshell
