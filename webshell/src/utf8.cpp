/*
 * Steps through bytes one UTF-8 sequence at a time. The lead byte fixes the length and the range
 * of the second byte, and a step reports how many bytes belong together and whether they form a
 * whole character; validation repeats steps until one fails or the input ends.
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
    if (b >= 0xC2 && b <= 0xDF) return {1};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    // Continuation bytes, C0, C1 and F5 upward end here.
    return {0};
}

} // namespace

Utf8Step next_utf8_step(std::string_view bytes)
{
    // The input must not be empty.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1, true};
    const LeadByte shape = classify_lead(lead);
    std::size_t end = 1;
    for (int k = 0; k < shape.continuation_bytes && end < bytes.size(); ++k, ++end) {
        const auto next = static_cast<unsigned char>(bytes[end]);
        const unsigned char low = k == 0 ? shape.second_low : 0x80;
        const unsigned char high = k == 0 ? shape.second_high : 0xBF;
        if (next < low || next > high) break;
    }
    // E2 82 AC gives length 3, valid; E2 82 41 stops at 41 and gives length 2, invalid, so a
    // caller can resume at 41.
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

} // namespace webshell
