#include "core/download_name.hpp"

#include "webshell/utf8.hpp"

#include <optional>

namespace webshell {
namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F").
bool is_control(std::string_view character)
{
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return first < 0x20 || first == 0x7F;
    return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

// The longest start of `text` of whole characters within `limit` bytes.
std::string_view cut_to(std::string_view text, std::size_t limit)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + next_utf8_step(text.substr(end)).length;
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, end);
}

// As much of `stem` as leaves room for `tail`, when a character of it fits.
std::optional<std::string> joined(std::string_view stem, std::string_view tail, std::size_t name_max)
{
    if (tail.size() >= name_max) return std::nullopt;
    const std::string_view kept = cut_to(stem, name_max - tail.size());
    if (kept.empty()) return std::nullopt;
    return std::string(kept) + std::string(tail);
}

// Where the extension starts, or the end for none; a leading dot is no extension.
std::size_t extension_start(std::string_view name)
{
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

} // namespace

std::string fitted_file_name(std::string_view name, std::size_t name_max)
{
    if (name.size() <= name_max) return std::string(name);
    const std::size_t dot = extension_start(name);
    return joined(name.substr(0, dot), name.substr(dot), name_max).value_or(std::string(cut_to(name, name_max)));
}

std::string numbered_file_name(std::string_view name, unsigned n, std::size_t name_max)
{
    const std::size_t dot = extension_start(name);
    const std::string number = " (" + std::to_string(n) + ")";
    if (auto with_extension = joined(name.substr(0, dot), number + std::string(name.substr(dot)), name_max))
        return *with_extension;
    return joined(name, number, name_max).value_or(number);
}

std::string partial_file_name(std::string_view name, std::string_view tag, std::size_t name_max)
{
    const std::string tail = "." + std::string(tag) + ".part";
    const std::size_t room = name_max > tail.size() + 1 ? name_max - tail.size() - 1 : 0;
    return "." + std::string(cut_to(name, room)) + tail;
}

std::string proposed_download_name(std::string_view suggested, std::size_t name_max)
{
    const auto cut = suggested.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
    while (name.starts_with('.')) name.remove_prefix(1);

    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    while (!name.empty()) {
        const Utf8Step step = next_utf8_step(name);
        const std::string_view character = name.substr(0, step.length);
        name.remove_prefix(step.length);
        out += !step.valid ? replacement : is_control(character) ? "_" : character;
    }
    return out.empty() ? "download" : fitted_file_name(out, name_max);
}

} // namespace webshell
