/*
 * Reads typed arguments out of a call's JSON object and words the errors for those that do not
 * fit. Each take_ function looks the key up, tests the JSON type and only then converts, so the
 * library's own type exceptions are not triggered. Failures go through argument_error, which gives
 * them one form naming the key and the command.
 */
#include "webshell/arguments.hpp"

#include <cmath>
#include <limits>

namespace webshell {
namespace {

std::string describe(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean " + value.dump();
    // Ill-formed UTF-8 is replaced, because the library's default is to throw, and that would lose
    // the error being described.
    case Json::value_t::string: return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "number " + value.dump();
    }
}

std::string wrong_type(std::string_view expected, const Json& value)
{
    return "expected " + std::string(expected) + ", found " + describe(value);
}

// The value under `key`, or nullptr when the key is absent.
const Json* find(const Json& args, std::string_view key)
{
    auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

} // namespace

// For key "path" of "path.dirname" given 5: "invalid args `path` for command `path.dirname`:
// expected a string, found number 5".
std::string argument_error(std::string_view command, std::string_view key, std::string_view description)
{
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += description;
    return text;
}

std::string missing_key_error(std::string_view command, std::string_view key)
{
    return argument_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

// The key is required: a null counts as a wrong type here, not as a missing key.
Taken<std::string> take_string(const Json& args, std::string_view command, std::string_view key)
{
    const Json* value = find(args, key);
    if (!value)
        return std::unexpected(missing_key_error(command, key));
    if (!value->is_string()) return std::unexpected(argument_error(command, key, wrong_type("a string", *value)));
    return value->get<std::string>();
}

Taken<std::optional<std::string>> take_optional_string(const Json& args, std::string_view command, std::string_view key)
{
    const Json* value = find(args, key);
    // An explicit null means the same as an absent key; an empty string is still a value.
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return std::unexpected(argument_error(command, key, wrong_type("a string", *value)));
    return std::optional<std::string>(value->get<std::string>());
}

Taken<std::optional<float>> take_optional_float(const Json& args, std::string_view command, std::string_view key)
{
    const Json* value = find(args, key);
    if (!value || value->is_null()) return std::optional<float>();
    if (!value->is_number()) return std::unexpected(argument_error(command, key, wrong_type("a number", *value)));
    const double number = value->get<double>();
    // Out of float's range the conversion is undefined; such rates mean "as fast or slow as it goes".
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // The largest float is about 3.4e38, so 1e39 becomes infinity and -1e39 minus infinity.
    if (std::fabs(number) > std::numeric_limits<float>::max()) return std::optional<float>(number > 0 ? infinity : -infinity);
    return std::optional<float>(static_cast<float>(number));
}

// Nothing is rounded or clamped: a number that the parser did not store as unsigned is an error.
Taken<std::optional<std::uint64_t>> take_optional_u64(const Json& args, std::string_view command, std::string_view key)
{
    const Json* value = find(args, key);
    if (!value || value->is_null()) return std::optional<std::uint64_t>();
    // The reader keeps 5, 5.0, 1e3 and -1 apart: only the first is unsigned.
    if (!value->is_number_unsigned())
        return std::unexpected(
            argument_error(command, key, wrong_type("a whole number from 0 to 18446744073709551615", *value)));
    return std::optional<std::uint64_t>(value->get<std::uint64_t>());
}

} // namespace webshell
