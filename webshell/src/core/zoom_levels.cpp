#include "core/zoom_levels.hpp"

#include <array>
#include <charconv>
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

} // namespace webshell
