#include "core/download_name.hpp"

#include "webshell/utf8.hpp"

namespace webshell {
namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F").
bool is_control(std::string_view character)
{
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return first < 0x20 || first == 0x7F;
    return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

} // namespace

std::string proposed_download_name(std::string_view suggested)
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
        const std::string_view kept = !step.valid ? replacement : is_control(character) ? "_" : character;
        if (out.size() + kept.size() > 255) break;
        out += kept;
    }
    return out.empty() ? "download" : out;
}

} // namespace webshell
