/*
 * Builds the JSON body and the HTTP headers of a reply, each from its arguments alone, so a
 * refusal and a result take the same path.
 */
#include "core/call_reply.hpp"

namespace webshell {

std::string call_reply_body(const Outcome& outcome, std::uint64_t stream_lines)
{
    const Json answer = outcome.ok() ? outcome.value() : Json(outcome.error_text());
    // Pairs that begin with a string make the library build an object:
    // {"ok":false,"error":"x","stream_lines":2} for error "x" after two lines.
    const Json reply{{"ok", outcome.ok()}, {outcome.ok() ? "value" : "error", answer}, {"stream_lines", stream_lines}};
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::pair<std::string, std::string>> call_reply_headers(const std::string& origin,
                                                                    const std::string& content_type)
{
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", content_type}};
    if (!origin.empty()) headers.emplace_back("Access-Control-Allow-Origin", origin);
    headers.emplace_back("Cache-Control", "no-store");
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    return headers;
}

} // namespace webshell
