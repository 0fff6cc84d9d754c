#pragma once
// UTF-8 inside the program, UTF-16 at every Windows system call (where wchar_t
// is a UTF-16 unit).

#include "webshell/utf8.hpp"

#include <string>
#include <string_view>

namespace webshell {

inline std::wstring wide(std::string_view text)
{
    const std::u16string units = utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view units) { return utf16_to_utf8(std::u16string(units.begin(), units.end())); }

} // namespace webshell
