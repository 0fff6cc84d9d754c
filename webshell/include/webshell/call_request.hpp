#pragma once
// The wire form of one page call: the command name travels in the address
// path, the body is {"args": {...}, "stream": "<id>"} with "stream" optional.
// A long string argument may instead follow the JSON as raw UTF-8 text, after
// one NUL byte, with "tail": "<argument name>" in the JSON; neither side then
// has to escape or scan it as JSON. A Base64 argument the page decoded itself
// follows the same way as raw bytes, with "bytes": "<argument name>".

#include "webshell/base64_arguments.hpp"
#include "webshell/outcome.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// Larger bodies are refused unread past this size.
inline constexpr std::size_t max_call_body_bytes = 32u * 1024u * 1024u;
// Arrays and objects nested deeper than this, the envelope included, are refused.
inline constexpr int max_call_nesting = 64;

struct CallRequest {
    Json args;                                 // always an object
    std::optional<std::string> stream;         // the calling frame's event stream, if it has one
    std::optional<std::string> bytes_argument; // the argument that came as bytes (a JSON binary)
};

// "malformed call: " followed by `why`: the answer to a call that is not a call.
std::string malformed_call(std::string_view why);

// The answer to an admitted call of a name that no command handles.
std::string command_not_found(std::string_view command);

// "/name" with percent-escapes decoded, whatever bytes they give (an empty name
// and NULs included); nullopt when the path does not start with "/" or holds
// a "%" not followed by two hex digits.
std::optional<std::string> command_from_path(std::string_view path);

// Parses a call body, its tail included; the error is a text for the page.
std::expected<CallRequest, std::string> parse_call_body(std::string_view body);

// The refusal of a call that sends as bytes an argument its command does not
// read as Base64; nullopt when the call is fine.
std::optional<std::string> undeclared_bytes(const CallRequest& request, std::string_view command,
                                            const Base64Arguments& declared);

// JSON text with every unpaired UTF-16 surrogate escape (\uD800-\uDFFF) replaced by \uFFFD,
// so that a string cut in the middle of a pair still arrives.
std::string replace_lone_surrogates(std::string_view json);

} // namespace webshell
