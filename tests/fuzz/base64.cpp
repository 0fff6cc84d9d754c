// The installer-piece decoder against a plain four-characters-to-three-bytes
// reference, on any text; and every byte string survives encoding, blank
// insertion and decoding.

#include "update/base64.hpp"

#include "support/scratch.hpp"
#include "property.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Sextets are gathered up to the first '=' and nothing after it is looked at, so "QUI=" and
// "QUI=junk" give the same bytes. Blanks are skipped, while a character outside the alphabet
// before the '=' makes the whole text undecodable.
std::optional<std::string> reference_decode(std::string_view text)
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr std::string_view blanks = " \t\r\n";
    std::vector<unsigned> values;
    for (char c : text.substr(0, text.find('='))) {
        if (blanks.find(c) != std::string_view::npos) continue;
        const auto value = alphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        values.push_back(static_cast<unsigned>(value));
    }
    std::string bytes;
    std::size_t at = 0;
    for (; at + 4 <= values.size(); at += 4) {
        const unsigned group = values[at] << 18 | values[at + 1] << 12 | values[at + 2] << 6 | values[at + 3];
        bytes += static_cast<char>(group >> 16);
        bytes += static_cast<char>(group >> 8 & 0xFF);
        bytes += static_cast<char>(group & 0xFF);
    }
    // From 0 to 3 sextets remain. One alone holds six bits, too few for a byte, and is dropped.
    // For "QUI=" the values are 16, 20 and 8: 16 << 2 | 20 >> 4 is 65, 'A', and 20 << 4 | 8 >> 2
    // cut to eight bits is 66, 'B'.
    const std::size_t left = values.size() - at;
    if (left >= 2) bytes += static_cast<char>((values[at] << 2 | values[at + 1] >> 4) & 0xFF);
    if (left == 3) bytes += static_cast<char>((values[at + 1] << 4 | values[at + 2] >> 2) & 0xFF);
    return bytes;
}

// Blanks from `pattern` put into `text` at places chosen by the same bytes.
std::string with_blanks(const std::string& text, std::string_view pattern)
{
    static constexpr char blanks[] = {' ', '\t', '\r', '\n'};
    std::string spread;
    std::size_t next = 0;
    for (char c : text) {
        // Once the pattern is used up the choice is 0, which puts a space before each remaining
        // character. A pattern byte of 10 passes the test and picks blanks[2], a carriage return.
        const auto choice = next < pattern.size() ? static_cast<unsigned char>(pattern[next++]) : 0u;
        if (choice % 5 == 0) spread += blanks[choice / 5 % 4];
        spread += c;
    }
    return spread;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = kelva::decode_base64(input);
    fuzz::require(decoded == reference_decode(input), "agrees with the reference decoder");
    // The added 3 covers an unfinished group: three characters give two bytes, although 3 / 4 * 3
    // is 0.
    if (decoded) fuzz::require(decoded->size() <= input.size() / 4 * 3 + 3, "fits the buffer reserved for it");

    const std::string bytes(input);
    fuzz::require(kelva::decode_base64(with_blanks(support::encode_base64(bytes), input)) == bytes,
                  "encoded bytes with blanks decode to themselves");
    return 0;
}
