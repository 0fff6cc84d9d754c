#pragma once
// Letter case of ASCII only: names, schemes and host names compare this way,
// whatever the process's locale says.

#include <string>
#include <string_view>

namespace webshell {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with "A" to "Z" turned into "a" to "z"; every other byte as it was.
std::string ascii_lower(std::string_view text);

} // namespace webshell
