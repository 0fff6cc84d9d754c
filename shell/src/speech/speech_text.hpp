#pragma once

#include <cstddef>
#include <string_view>

namespace kelva {

// The first `count` Unicode scalar values of valid UTF-8 text (all of it when shorter).
std::string_view first_scalar_values(std::string_view utf8, std::size_t count);

// True when valid UTF-8 text is empty or holds only Unicode white space.
bool is_white_space_only(std::string_view utf8);

} // namespace kelva
