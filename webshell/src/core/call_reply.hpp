#pragma once
// The answer to one page call, whatever engine carries it.

#include "webshell/outcome.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace webshell {

// {"ok":..., "value"|"error":..., "stream_lines": lines}, where lines counts what the
// caller's event stream had sent when the call ended; ill-formed UTF-8 becomes U+FFFD.
std::string call_reply_body(const Outcome& outcome, std::uint64_t stream_lines);

// Headers that let the calling frame, and only it, read the reply, and forbid
// caching and sniffing it. A refused caller may read its refusal; it gets
// nothing else. No origin: no Access-Control-Allow-Origin.
std::vector<std::pair<std::string, std::string>> call_reply_headers(const std::string& origin,
                                                                    const std::string& content_type);

} // namespace webshell
