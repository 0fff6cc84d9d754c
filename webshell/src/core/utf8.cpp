/*
 * Checks UTF-8 and converts between it and UTF-16. next_utf8_step is the shared core: it measures
 * one sequence and says whether it is well formed, and both the validity check and utf8_to_utf16
 * advance by its length. The converters never fail; what cannot be decoded becomes U+FFFD.
 */
#include "webshell/utf8.hpp"

namespace webshell {
namespace {

struct LeadByte {
    int continuation_bytes; // 0: not a valid lead byte
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

// Narrower second-byte ranges exclude overlong forms, surrogates and code
// points above U+10FFFF.
LeadByte classify_lead(unsigned char b)
{
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) return {1};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {0};
}

} // namespace

// Needs at least one byte. The length is never 0, even for a bad lead byte, which is what lets the
// callers' loops end.
Utf8Step next_utf8_step(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1, true};
    const LeadByte shape = classify_lead(lead);
    std::size_t end = 1;
    // Stops before the first byte that does not fit, so that byte starts the next step. E2 82 41
    // gives an invalid step of length 2, then "A" by itself; a sequence cut off by the end of the
    // text is invalid in the same way.
    for (int k = 0; k < shape.continuation_bytes && end < bytes.size(); ++k, ++end) {
        const auto next = static_cast<unsigned char>(bytes[end]);
        const unsigned char low = k == 0 ? shape.second_low : 0x80;
        const unsigned char high = k == 0 ? shape.second_high : 0xBF;
        if (next < low || next > high) break;
    }
    const bool complete = shape.continuation_bytes > 0 && end == static_cast<std::size_t>(shape.continuation_bytes) + 1;
    return {end, complete};
}

bool is_valid_utf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        const Utf8Step step = next_utf8_step(bytes);
        if (!step.valid) return false;
        bytes.remove_prefix(step.length);
    }
    return true;
}

namespace {

void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char32_t decode_valid(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The shift leaves just the lead byte's payload: masks 0x1F, 0x0F and 0x07 for two, three and
    // four bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC. The sequence must already
    // have been found valid.
    char32_t code = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

constexpr char32_t replacement = 0xFFFD;

} // namespace

std::string utf16_to_utf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i below
            // skips the low half, which would otherwise be replaced as a lone surrogate.
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes, four bytes
    // giving two units and an invalid step one.
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = next_utf8_step(text);
        const char32_t code = step.valid ? decode_valid(text.substr(0, step.length)) : replacement;
        if (code >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        text.remove_prefix(step.length);
    }
    return out;
}

} // namespace webshell
