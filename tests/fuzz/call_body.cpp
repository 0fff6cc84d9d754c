// The call channel's request parser. Any body gives either a request whose
// args is an object or a "malformed call: " text, and a body that is valid JSON
// of the right shape is never refused or altered. Surrogate repair leaves valid
// JSON as it is, leaves no unpaired surrogate escape, and turns any sequence of
// UTF-16 units into the text that a strict UTF-16 decoder gives, with U+FFFD for
// each unpaired half. A tail after a NUL reaches its argument whole.

#include "webshell/call_request.hpp"

#include "property.hpp"
#include "unicode_reference.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using webshell::Json;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<unsigned> hex_unit(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size()) return std::nullopt;
    unsigned unit = 0;
    for (char c : text.substr(at, 4)) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

// The \u escapes of every string token, in order.
std::vector<unsigned> escaped_units_of_string(std::string_view json, std::size_t& at)
{
    std::vector<unsigned> units;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\' || at + 1 >= json.size()) continue;
        if (json[at + 1] == 'u') {
            if (const auto unit = hex_unit(json, at + 2)) {
                units.push_back(*unit);
                at += 5;
                continue;
            }
        }
        ++at;
    }
    return units;
}

// Whether some string token holds a high half not followed by a low one, or a low half on its own.
bool has_unpaired_surrogate_escape(std::string_view json)
{
    for (std::size_t at = 0; at < json.size(); ++at) {
        if (json[at] != '"') continue;
        const std::vector<unsigned> units = escaped_units_of_string(json, at);
        for (std::size_t k = 0; k < units.size(); ++k) {
            const bool high = units[k] >= 0xD800 && units[k] <= 0xDBFF;
            const bool low = units[k] >= 0xDC00 && units[k] <= 0xDFFF;
            if (low) return true;
            if (high) {
                if (k + 1 == units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return true;
                ++k;
            }
        }
    }
    return false;
}

std::optional<Json> parsed(std::string_view text)
{
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool well_shaped_envelope(const Json& body)
{
    if (!body.is_object()) return false;
    for (const auto& [key, value] : body.items()) {
        if (key == "args" && value.is_object()) continue;
        if (key == "stream" && value.is_string()) continue;
        return false;
    }
    return true;
}

void check_any_body(std::string_view body)
{
    const auto request = webshell::parse_call_body(body);
    if (request) {
        fuzz::require(request->args.is_object(), "args is an object");
    } else {
        fuzz::require(request.error().starts_with("malformed call: "), "a refusal says the call is malformed");
    }

    // The JSON reader takes a NUL for the end of its input: such bodies are head and tail.
    const auto original = body.find('\0') == std::string_view::npos ? parsed(body) : std::nullopt;
    if (original && well_shaped_envelope(*original)) {
        fuzz::require(request.has_value(), "a well-shaped JSON body is accepted");
        fuzz::require(request->args == original->value("args", Json::object()), "its args arrive unchanged");
        const std::optional<std::string> stream =
            original->contains("stream") ? std::optional<std::string>((*original)["stream"].get<std::string>())
                                         : std::nullopt;
        fuzz::require(request->stream == stream, "its stream arrives unchanged");
    } else if (original) {
        fuzz::require(!request, "a body of the wrong shape is refused");
    }

    // A body with a NUL is a JSON head and a tail; an accepted one hands the
    // whole tail, byte for byte, to the one argument the head names.
    if (const auto separator = body.find('\0'); request && separator != std::string_view::npos) {
        const auto head = parsed(webshell::replace_lone_surrogates(body.substr(0, separator)));
        fuzz::require(head && head->is_object(), "an accepted tail follows a JSON object");
        const std::string key = head->contains("bytes") ? (*head)["bytes"].get<std::string>()
                                                        : (*head)["tail"].get<std::string>();
        const std::string_view tail = body.substr(separator + 1);
        const Json& argument = request->args.at(key);
        const bool same = argument.is_binary()
                              ? std::string(argument.get_binary().begin(), argument.get_binary().end()) == tail
                              : argument.is_string() && argument.get<std::string>() == tail;
        fuzz::require(same, "the tail arrives whole");
        fuzz::require(request->bytes_argument == (head->contains("bytes") ? std::optional(key) : std::nullopt),
                      "bytes are named as bytes");
    }

    const std::string repaired = webshell::replace_lone_surrogates(body);
    fuzz::require(!has_unpaired_surrogate_escape(repaired), "no unpaired surrogate escape is left");
    fuzz::require(webshell::replace_lone_surrogates(repaired) == repaired, "repair is done in one pass");
    if (original) {
        const auto after = parsed(repaired);
        fuzz::require(after && *after == *original, "valid JSON is left as it was");
    }
}

// Strict UTF-16 decoding, with U+FFFD for every unpaired half.
std::string reference_text_of_units(const std::vector<unsigned>& units)
{
    std::string text;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const unsigned unit = units[k];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            text += fuzz::utf8_of(0x10000 + ((unit - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else {
            text += fuzz::utf8_of(fuzz::is_surrogate(unit) ? 0xFFFD : unit);
        }
    }
    return text;
}

// A JSON string literal of UTF-16 units, each written as an escape in upper or lower case.
void check_units(std::string_view bytes)
{
    static constexpr char lower_digits[] = "0123456789abcdef";
    static constexpr char upper_digits[] = "0123456789ABCDEF";
    std::vector<unsigned> units;
    std::string literal = "\"";
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
        units.push_back(unit);
        const char* digits = (at / 2) % 3 == 0 ? upper_digits : lower_digits;
        literal += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) literal += digits[unit >> shift & 0xF];
    }
    literal += "\"";

    const std::string expected = reference_text_of_units(units);
    const auto value = parsed(webshell::replace_lone_surrogates(literal));
    fuzz::require(value && value->is_string() && value->get<std::string>() == expected,
                  "any UTF-16 units arrive as their strictly decoded text");

    const auto request = webshell::parse_call_body(R"({"args":{"text":)" + literal + "}}");
    fuzz::require(request && request->args["text"] == expected, "a call with such a text is accepted whole");
}

} // namespace

// Input: one byte choosing the mode, then a raw body or big-endian UTF-16 units.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        check_units(rest);
    else
        check_any_body(rest);
    return 0;
}
