#pragma once
// UTF-8 as the page and the system exchange it: no overlong forms, no
// surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <string_view>

namespace webshell {

struct Utf8Step {
    std::size_t length; // at least 1 for non-empty input
    bool valid;         // false: `length` bytes are the maximal ill-formed subpart
};

// The sequence at the start of non-empty `bytes`.
Utf8Step next_utf8_step(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

} // namespace webshell
