#pragma once
// UTF-8 inside the program, UTF-16 at every system call.

#include "webshell/utf8.hpp"

#include <string>
#include <string_view>

namespace kelva {

inline std::wstring wide(std::string_view text)
{
    const std::u16string units = webshell::utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view units)
{
    return webshell::utf16_to_utf8(std::u16string(units.begin(), units.end()));
}

// The system's text for a Win32 error code, without its line end.
std::string system_error_text(unsigned long code);

} // namespace kelva
