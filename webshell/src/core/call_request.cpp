/*
 * Turns the address and body of a page call into a command name and its arguments, or into the
 * text that rejects it. A body is a JSON head, optionally followed by a NUL and a raw tail that
 * becomes one more argument, as text or as bytes. parse_call_body limits size and nesting before
 * it parses, then mends surrogate escapes, reads the known fields and attaches the tail. The body
 * does not hold the command, so undeclared_bytes checks a bytes argument afterwards, once both are
 * known.
 */
#include "webshell/call_request.hpp"

#include "webshell/absolute_url.hpp"
#include "webshell/ascii.hpp"
#include "webshell/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace webshell {
namespace {

// Exactly four hex digits, or nullopt: "00e9" gives 14 * 16 + 9 = 233.
std::optional<unsigned> hex4(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = ascii_hex_value(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The low half of a pair, when text[at] starts "\uDCxx".
bool low_escape_at(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    const auto unit = hex4(text, at + 2);
    return unit && is_low(*unit);
}

// Deeper values are refused before parsing: copying and printing them
// recurses once per level.
bool nested_deeper_than(std::string_view json, int limit)
{
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            // The escaped character is skipped, so that \" does not end the string and brackets
            // after it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The limit itself is allowed: with a limit of 2, "[[1]]" passes and "[[[" is refused
            // at its third bracket.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // Stray closers can take the depth below zero, but the parser stops at the first of
            // them, so no deeper value gets built.
            --depth;
        }
    }
    return false;
}

// The length of the leading run of whole 8-byte words of ASCII.
std::size_t ascii_words(std::string_view text)
{
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        // Copying avoids an unaligned read; the mask then tests the top bit of all eight bytes at
        // once.
        std::memcpy(&word, text.data() + at, 8);
        if (word & 0x8080808080808080u) break;
    }
    // A multiple of 8: for 20 ASCII bytes it is 16, and the caller steps through the other four.
    return at;
}

// Tails are mostly Base64, so ASCII is passed a word at a time. NULs are text.
bool is_text(std::string_view text)
{
    while (!text.empty()) {
        text.remove_prefix(ascii_words(text));
        if (text.empty()) return true;
        const Utf8Step step = next_utf8_step(text);
        if (!step.valid) return false;
        // A step is at least one byte long, so the loop ends; the next turn tries whole words
        // again.
        text.remove_prefix(step.length);
    }
    return true;
}

} // namespace

std::string malformed_call(std::string_view why) { return "malformed call: " + std::string(why); }

std::string command_not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

// "/path.join" gives "path.join"; nullopt means there was no leading slash or an escape was
// broken.
std::optional<std::string> command_from_path(std::string_view path)
{
    if (path.empty() || path.front() != '/') return std::nullopt;
    // Every name the page API can send arrives whole, the empty one and NULs
    // included, so that the policy refuses it by name.
    return percent_decoded(path.substr(1));
}

std::string replace_lone_surrogates(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    bool in_string = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!in_string) {
            in_string = c == '"';
            out += c;
            continue;
        }
        if (c == '"') {
            in_string = false;
            out += c;
            continue;
        }
        if (c != '\\' || i + 1 >= json.size()) {
            out += c;
            continue;
        }
        if (json[i + 1] != 'u') {
            out.append(json.substr(i, 2));
            ++i;
            continue;
        }
        const auto unit = hex4(json, i + 2);
        if (!unit) { // malformed escape: left for the parser to report
            out += c;
            continue;
        }
        if (is_high(*unit) && low_escape_at(json, i + 6)) {
            // A whole pair is 12 characters: 11 skipped here and one by the loop.
            out.append(json.substr(i, 12));
            i += 11;
        } else if (is_high(*unit) || is_low(*unit)) {
            out += "\\uFFFD";
            i += 5;
        } else {
            out.append(json.substr(i, 6));
            i += 5;
        }
    }
    return out;
}

// Expects the complete body; a failure yields no partial request.
std::expected<CallRequest, std::string> parse_call_body(std::string_view body)
{
    if (body.size() > max_call_body_bytes)
        return std::unexpected(malformed_call("body larger than " +
                                                  std::to_string(max_call_body_bytes / (1024 * 1024)) + " MiB"));
    // JSON text never holds a raw NUL, so a body with one is a head and a tail.
    const std::size_t separator = body.find('\0');
    // Without a separator the count is npos, and the head is the whole body.
    const std::string_view head = body.substr(0, separator);
    const std::optional<std::string_view> tail =
        separator == std::string_view::npos ? std::nullopt : std::optional(body.substr(separator + 1));

    if (nested_deeper_than(head, max_call_nesting))
        return std::unexpected(malformed_call("nested deeper than " + std::to_string(max_call_nesting) + " levels"));
    Json envelope;
    try {
        // Most bodies hold no escape at all; they skip the copy.
        envelope = head.find("\\u") == std::string_view::npos ? Json::parse(head)
                                                              : Json::parse(replace_lone_surrogates(head));
    } catch (const Json::exception& error) {
        return std::unexpected(malformed_call(std::string("body is not JSON: ") + error.what()));
    }
    if (!envelope.is_object()) return std::unexpected(malformed_call("body must be a JSON object"));

    CallRequest request{Json::object(), std::nullopt, std::nullopt};
    std::optional<std::string> tail_key;
    for (auto& [key, value] : envelope.items()) {
        if (key == "args") {
            if (!value.is_object()) return std::unexpected(malformed_call("args must be an object"));
            request.args = std::move(value);
        } else if (key == "stream") {
            if (!value.is_string()) return std::unexpected(malformed_call("stream must be a string"));
            request.stream = value.get<std::string>();
        } else if (key == "tail" || key == "bytes") {
            if (!value.is_string()) return std::unexpected(malformed_call(key + " must be a string"));
            // "tail" and "bytes" share one key, so a head with both is refused; "bytes" also marks
            // the tail as raw.
            if (tail_key) return std::unexpected(malformed_call("a call has one tail"));
            tail_key = value.get<std::string>();
            if (key == "bytes") request.bytes_argument = tail_key;
        } else {
            return std::unexpected(malformed_call("unknown field `" + key + "`"));
        }
    }
    // Name and tail must come together. An empty tail still counts as one: {"tail":"data"} and a
    // NUL give the argument "data" the value "".
    if (tail && !tail_key) return std::unexpected(malformed_call("text after the JSON head needs a `tail` field"));
    if (tail_key && !tail) return std::unexpected(malformed_call("the head names a tail that is missing"));
    if (tail_key) {
        // Checked before the tail is stored, which would otherwise overwrite the argument from the
        // head.
        if (request.args.contains(*tail_key))
            return std::unexpected(malformed_call("argument `" + *tail_key + "` is given twice"));
        if (request.bytes_argument) {
            // Bytes need no UTF-8 check, because they are kept as a binary value and not as a
            // string.
            request.args[*tail_key] = Json::binary(std::vector<std::uint8_t>(tail->begin(), tail->end()));
        } else {
            if (!is_text(*tail)) return std::unexpected(malformed_call("the tail is not UTF-8 text"));
            request.args[*tail_key] = std::string(*tail);
        }
    }
    return request;
}

// nullopt lets the call go on: either it sends no bytes, or `declared` lists that argument under
// this very command.
std::optional<std::string> undeclared_bytes(const CallRequest& request, std::string_view command,
                                            const Base64Arguments& declared)
{
    if (!request.bytes_argument) return std::nullopt;
    const auto found = declared.find(command);
    if (found != declared.end() && found->second.contains(*request.bytes_argument)) return std::nullopt;
    return malformed_call("`" + *request.bytes_argument + "` of `" + std::string(command) + "` cannot be sent as bytes");
}

} // namespace webshell
