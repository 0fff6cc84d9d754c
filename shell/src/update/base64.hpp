#pragma once
// Lenient Base64 for installer pieces: white space skipped, the first "="
// ends the input, trailing bits dropped.

#include <optional>
#include <string>
#include <string_view>

namespace kelva {

// The white space skipped in a piece; the page API is told it, so that it
// decodes in the page only what this decoder reads the same way.
inline constexpr std::string_view base64_skipped = "\t\n\r ";

// The decoded bytes, or nullopt when a character outside the standard
// alphabet comes before the first "=".
std::optional<std::string> decode_base64(std::string_view text);

} // namespace kelva
