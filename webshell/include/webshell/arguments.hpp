#pragma once
// Taking typed arguments from a page's arguments object, with the texts the
// page receives when an argument is missing or of the wrong type.

#include "webshell/outcome.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// "invalid args `key` for command `command`: description"
std::string argument_error(std::string_view command, std::string_view key, std::string_view description);

// The argument error for a required key that the page left out.
std::string missing_key_error(std::string_view command, std::string_view key);

template <class T>
using Taken = std::expected<T, std::string>;

// A JSON string; absent, null or any other type is an error.
Taken<std::string> take_string(const Json& args, std::string_view command, std::string_view key);

// Absent or null: nullopt. Otherwise a JSON string.
Taken<std::optional<std::string>> take_optional_string(const Json& args, std::string_view command, std::string_view key);

// Absent or null: nullopt. Otherwise any JSON number, as a 32-bit float.
Taken<std::optional<float>> take_optional_float(const Json& args, std::string_view command, std::string_view key);

// Absent or null: nullopt. Otherwise a number written as a whole number from 0 to 2^64 - 1
// (no fraction, no exponent).
Taken<std::optional<std::uint64_t>> take_optional_u64(const Json& args, std::string_view command, std::string_view key);

} // namespace webshell
