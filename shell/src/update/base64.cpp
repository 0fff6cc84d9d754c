/*
 * Decodes Base64 through a 256-entry table built at compile time. The loop takes four characters
 * at once where it can and falls back to one at a time around blanks, the end marker and a short
 * tail. Both paths write through the same output pointer into a buffer sized beforehand.
 */
#include "update/base64.hpp"

#include <array>
#include <cstdint>

namespace kelva {
namespace {

// The three marks lie above 63, so no sextet can be mistaken for one.
constexpr std::uint8_t not_in_alphabet = 0xFF;
constexpr std::uint8_t skipped = 0xFE;
constexpr std::uint8_t end_marker = 0xFD;

// One look-up per character: pieces are megabytes of text.
constexpr std::array<std::uint8_t, 256> sextets = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(not_in_alphabet);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = static_cast<std::uint8_t>(i);
        table['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(52 + i);
    table['+'] = 62;
    table['/'] = 63;
    for (const char blank : base64_skipped) table[static_cast<unsigned char>(blank)] = skipped;
    table['='] = end_marker;
    return table;
}();

} // namespace

std::optional<std::string> decode_base64(std::string_view text)
{
    // An upper bound, so the loop needs no bounds checks: 7 characters reserve 6 bytes and decode
    // to at most 5.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    char* out = bytes.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = in + text.size();
    std::uint32_t pending = 0;
    int pending_bits = 0;
    while (in != end) {
        // Four alphabet characters on a quantum boundary, the common case: three bytes at once.
        if (pending_bits == 0 && end - in >= 4) {
            const std::uint32_t a = sextets[in[0]], b = sextets[in[1]], c = sextets[in[2]], d = sextets[in[3]];
            // Each mark has its high bits set, so the OR stays below 64 only when all four are
            // sextets.
            if ((a | b | c | d) < 64) {
                // "TWFu" gives 19, 22, 5 and 46, packed as 0x4D616E: the bytes of "Man".
                const std::uint32_t quantum = a << 18 | b << 12 | c << 6 | d;
                out[0] = static_cast<char>(quantum >> 16);
                out[1] = static_cast<char>(quantum >> 8 & 0xFF);
                out[2] = static_cast<char>(quantum & 0xFF);
                out += 3;
                in += 4;
                continue;
            }
        }
        const std::uint8_t value = sextets[*in++];
        if (value < 64) {
            pending = (pending << 6) | value;
            pending_bits += 6;
            // "TWE=" writes "M" after 12 bits and "a" after 10, leaving 2 bits that are dropped at
            // "=". Older bits still in pending are masked off.
            if (pending_bits >= 8) {
                pending_bits -= 8;
                *out++ = static_cast<char>((pending >> pending_bits) & 0xFF);
            }
            continue;
        }
        if (value == skipped) continue;
        if (value == end_marker) break;
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

} // namespace kelva
