#include "core/zoom_levels.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace webshell {
namespace {

constexpr std::array<double, 15> steps{0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};
// Levels a step apart differ by far more; this only absorbs rounding.
constexpr double tolerance = 0.001;

} // namespace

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

namespace {

// The form format_zoom writes: digits, at most one point between them. Not from_chars:
// libc++ 16, which the fuzz build uses, has none for floating point.
std::optional<double> plain_decimal(std::string_view text)
{
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    if (whole.size() + fraction.size() > 15) return std::nullopt;
    std::uint64_t digits = 0;
    double scale = 1;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
    }
    for (const char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        scale *= 10;
    }
    // Both are whole numbers that a double holds exactly: the quotient is correctly rounded.
    return static_cast<double>(digits) / scale;
}

} // namespace

std::optional<double> parse_zoom(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto parsed = plain_decimal(text);
    if (!parsed) return std::nullopt;
    const double level = *parsed;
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

namespace {

// What a page may be keyed by: a serialised origin, nothing that could split a line.
bool plausible_origin(std::string_view origin)
{
    if (origin.empty() || origin.size() > 300 || origin.find("://") == std::string_view::npos) return false;
    for (const char c : origin)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) return false;
    return true;
}

} // namespace

ZoomLevels parse_zoom_levels(std::string_view text)
{
    ZoomLevels levels;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view origin = line.substr(0, space);
        const auto level = parse_zoom(line.substr(space + 1));
        if (plausible_origin(origin) && level) levels.insert_or_assign(std::string(origin), *level);
    }
    return levels;
}

std::string format_zoom_levels(const ZoomLevels& levels)
{
    std::string text;
    for (const auto& [origin, level] : levels)
        if (plausible_origin(origin) && parse_zoom(format_zoom(level)) && std::abs(level - default_zoom) > tolerance)
            text += origin + " " + format_zoom(level);
    return text;
}

int WheelZoom::step(double delta)
{
    // Rounded to whole notches as browsers do; what is left carries over.
    remainder_ += delta;
    const long whole = std::lround(remainder_);
    remainder_ -= static_cast<double>(whole);
    return whole < 0 ? -1 : whole > 0 ? 1 : 0;
}

double zoom_of(const ZoomLevels& levels, std::string_view origin)
{
    const auto found = origin.empty() ? levels.end() : levels.find(origin);
    return found == levels.end() ? default_zoom : found->second;
}

} // namespace webshell
