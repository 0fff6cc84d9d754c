/*
 * Spells arbitrary bytes as C++ source, either as string literals or as a byte array. The
 * multiline form cuts its input after newlines and passes the pieces to `string_literal`, so both
 * forms share the same escaping.
 */
#include "cpp_literals.hpp"

namespace kelva::tools {
namespace {

constexpr std::string_view digits = "0123456789abcdef";

std::string octal_escape(unsigned char byte)
{
    // Two, three and three bits from the top: byte 195 gives the digits 3, 0 and 3.
    return {'\\', digits[byte >> 6], digits[(byte >> 3) & 7], digits[byte & 7]};
}

std::string hex_byte(unsigned char byte) { return {'0', 'x', digits[byte >> 4], digits[byte & 15]}; }

} // namespace

std::string string_literal(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            (out += '\\') += c;
        else if (c == '\n')
            out += "\\n";
        else if (byte >= 0x20 && byte < 0x7f)
            out += c;
        else
            // Always three octal digits, so that a following digit cannot join the escape.
            out += octal_escape(byte);
    }
    return out += '"';
}

std::string multiline_string_literal(std::string_view bytes, std::string_view indent)
{
    // Empty input still needs one literal, or the generated expression would have nothing in it.
    if (bytes.empty()) return std::string(indent) + "\"\"";
    std::string out;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        // A piece keeps its newline, and the last one may lack it: a, newline, b becomes two
        // literals, the first ending in an escaped newline.
        const auto length = end == std::string_view::npos ? bytes.size() : end + 1;
        if (!out.empty()) out += '\n';
        out += indent;
        out += string_literal(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return out;
}

std::string byte_array(std::string_view name, std::string_view bytes)
{
    std::string out = "constexpr std::array<unsigned char, " + std::to_string(bytes.size()) + "> ";
    (out += name) += "{{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Index 0 also starts a row, so 17 bytes fill one row of 16 and one of a single byte.
        out += i % 16 == 0 ? "\n    " : " ";
        (out += hex_byte(static_cast<unsigned char>(bytes[i]))) += ',';
    }
    return out += "\n}};\n";
}

} // namespace kelva::tools
