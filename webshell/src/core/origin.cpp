/*
 * Turns origin text into a scheme, host and port that can be compared field by field. parse_origin
 * splits at "://", checks each piece against a narrow character set and gives nullopt at the first
 * piece that fails, so there is never a half-filled Origin. Because case and default ports are
 * levelled there, same_origin needs only plain equality.
 */
#include "webshell/policy.hpp"

#include "webshell/absolute_url.hpp"
#include "webshell/ascii.hpp"

#include <charconv>

namespace webshell {
namespace {

// Only the characters of an ASCII host name: percent escapes, userinfo and
// anything else that a parser might decode or reinterpret are refused.
bool valid_name(std::string_view host)
{
    if (host.empty()) return false;
    for (char c : host)
        if (!ascii_letter(c) && !ascii_digit(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

bool valid_ipv6_literal(std::string_view inside)
{
    if (inside.empty()) return false;
    for (char c : inside)
        if (ascii_hex_value(c) < 0 && c != ':' && c != '.') return false;
    return true;
}

std::optional<unsigned> parse_port(std::string_view text)
{
    unsigned value = 0;
    // from_chars takes no sign, space or prefix for an unsigned, and the end check below refuses
    // trailing text, so "80a" fails although 80 was read.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

std::optional<unsigned> default_port(std::string_view scheme)
{
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return std::nullopt;
}

} // namespace

std::optional<Origin> parse_origin(std::string_view text)
{
    const auto separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = text.substr(0, separator);
    std::string_view rest = text.substr(separator + 3);
    if (!is_uri_scheme(scheme)) return std::nullopt;

    std::string_view host;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos || !valid_ipv6_literal(rest.substr(1, close - 1))) return std::nullopt;
        host = rest.substr(0, close + 1);
        rest.remove_prefix(close + 1);
    } else {
        // Without a colon find gives npos and substr takes all that is left. A path or trailing
        // slash thus lands in the host and valid_name refuses it.
        host = rest.substr(0, rest.find(':'));
        if (!valid_name(host)) return std::nullopt;
        rest.remove_prefix(host.size());
    }

    Origin origin{ascii_lower(scheme), ascii_lower(host), std::nullopt};
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        origin.port = parse_port(rest.substr(1));
        if (!origin.port) return std::nullopt;
        if (origin.port == default_port(origin.scheme)) origin.port.reset();
    }
    return origin;
}

bool same_origin(std::string_view a, std::string_view b)
{
    // Two texts that do not parse are not the same origin, even when they are equal.
    const auto first = parse_origin(a);
    const auto second = parse_origin(b);
    return first && second && first->scheme == second->scheme && first->host == second->host &&
           first->port == second->port;
}

} // namespace webshell
