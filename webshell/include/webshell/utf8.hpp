#pragma once
// UTF-8 as the page and the system exchange it: no overlong forms, no
// surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace webshell {

struct Utf8Step {
    std::size_t length; // at least 1 for non-empty input
    bool valid;         // false: `length` bytes are the maximal ill-formed subpart
};

// The sequence at the start of non-empty `bytes`.
Utf8Step next_utf8_step(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// UTF-16 as the system gives it; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// For the system; each ill-formed sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

} // namespace webshell
