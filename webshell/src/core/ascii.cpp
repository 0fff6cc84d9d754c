/*
 * Lower-cases a copy of the text, one character at a time.
 */
#include "webshell/ascii.hpp"

namespace webshell {

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

} // namespace webshell
