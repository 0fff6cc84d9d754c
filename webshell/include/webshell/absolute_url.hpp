#pragma once
// A strict reading of an absolute URL (RFC 3986): enough to tell whether an
// address is one, and its scheme and host. Percent-escapes must be whole and
// decode to UTF-8 without NUL; host names are ASCII (IDNs in their xn-- form).

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

struct UrlParts {
    std::string scheme;
    std::optional<std::string> host; // as written (between "//" and the port); absent without "//"
    std::string port;                // as written; empty when the address names none
};

// A letter, then letters, digits, "+", "-" and ".".
bool is_uri_scheme(std::string_view text);

// `text` with every %XX decoded; nullopt when an escape is not whole.
std::optional<std::string> percent_decoded(std::string_view text);

// The error is the reason the text is no absolute URL.
std::expected<UrlParts, std::string> parse_absolute_url(std::string_view text);

} // namespace webshell
