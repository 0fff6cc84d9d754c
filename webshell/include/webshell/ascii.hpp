#pragma once
// ASCII classes and letter case only: names, schemes and host names are read
// and compared this way, whatever the process's locale says.

#include <string>
#include <string_view>

namespace webshell {

constexpr bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// 0 to 15 for a hexadecimal digit of either case, -1 for any other byte.
constexpr int ascii_hex_value(char c)
{
    if (ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with "A" to "Z" turned into "a" to "z"; every other byte as it was.
std::string ascii_lower(std::string_view text);

} // namespace webshell
