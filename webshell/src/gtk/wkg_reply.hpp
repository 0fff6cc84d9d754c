#pragma once
// Answers on the call scheme: JSON bodies readable by the calling origin.

#include "webshell/outcome.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace webshell {

// Headers that let the calling frame read the reply, and forbid caching it.
SoupMessageHeaders* reply_headers(const std::string& origin, const char* content_type);

// Finishes `request` with {"ok":..., "value"|"error":..., "stream_lines": lines}.
void finish_call(WebKitURISchemeRequest* request, const std::string& origin, const Outcome& outcome,
                 std::uint64_t stream_lines);

} // namespace webshell
