/*
 * Cuts and classifies UTF-8 text without copying it. Cutting only counts lead bytes, while the
 * blank test decodes each value in turn. Both rely on the text being valid.
 */
#include "speech/speech_text.hpp"

namespace kelva {
namespace {

bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The Unicode White_Space property.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the scalar value starting at `at` and moves `at` past it; the input is known to be valid.
char32_t decode_at(std::string_view utf8, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    if (lead < 0x80) return lead;
    const int trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // The mask narrows as the sequence grows: lead 0xE3 has two trailing bytes and keeps 0xE3 &
    // 0x0F = 3, so E3 80 80 becomes U+3000.
    char32_t value = lead & (0x3F >> trailing);
    for (int i = 0; i < trailing && at < utf8.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
    return value;
}

} // namespace

std::string_view first_scalar_values(std::string_view utf8, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (is_continuation_byte(static_cast<unsigned char>(utf8[at]))) continue;
        // Stops at the lead byte after the last wanted value, so no character is split: "éa" with
        // count 1 is cut at byte 2.
        if (seen == count) return utf8.substr(0, at);
        ++seen;
    }
    return utf8;
}

bool is_white_space_only(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();)
        if (!is_white_space(decode_at(utf8, at))) return false;
    return true;
}

} // namespace kelva
