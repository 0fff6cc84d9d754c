#pragma once
// Lenient Base64 for installer pieces: white space skipped, the first "="
// ends the input, trailing bits dropped.

#include <optional>
#include <string>
#include <string_view>

namespace kelva {

// The decoded bytes, or nullopt when a character outside the standard
// alphabet comes before the first "=".
std::optional<std::string> decode_base64(std::string_view text);

} // namespace kelva
