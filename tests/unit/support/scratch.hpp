#pragma once
// Base64 as a page sends it, beside the layer's throw-away surroundings
// (environment variables, a fresh directory, files read and written by hand).

#include "support/test_surroundings.hpp"

#include <string>
#include <string_view>

namespace support {

// Standard Base64 with closing "=", as a page would send it.
inline std::string encode_base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t at = 0;
    for (; at + 2 < bytes.size(); at += 3) {
        const unsigned group = (static_cast<unsigned char>(bytes[at]) << 16) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                               static_cast<unsigned char>(bytes[at + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text.push_back(alphabet[(group >> shift) & 63]);
    }
    const std::size_t left = bytes.size() - at;
    if (left > 0) {
        unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(left == 2 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

} // namespace support
