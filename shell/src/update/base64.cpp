#include "update/base64.hpp"

#include <cstdint>

namespace kelva {
namespace {

constexpr int not_in_alphabet = -1;
constexpr int skipped = -2;

int sextet_of(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    switch (c) {
    case '+': return 62;
    case '/': return 63;
    case '\t':
    case '\n':
    case '\r':
    case ' ': return skipped;
    default: return not_in_alphabet;
    }
}

} // namespace

std::optional<std::string> decode_base64(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t pending = 0;
    int pending_bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int value = sextet_of(c);
        if (value == skipped) continue;
        if (value == not_in_alphabet) return std::nullopt;
        pending = (pending << 6) | static_cast<std::uint32_t>(value);
        pending_bits += 6;
        if (pending_bits >= 8) {
            pending_bits -= 8;
            bytes.push_back(static_cast<char>((pending >> pending_bits) & 0xFF));
            pending &= (1u << pending_bits) - 1;
        }
    }
    return bytes;
}

} // namespace kelva
