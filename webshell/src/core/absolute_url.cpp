/*
 * Checks an absolute URL strictly and splits off its scheme, host and port; nothing is normalised
 * or decoded in the parts returned. parse_absolute_url takes the scheme first, then checks the
 * escapes of all that follows, and only then cuts out the authority, because the host checks rely
 * on every `%` being followed by two hex digits. A bracketed host goes through the IP literal
 * checks, another one through the character checks, and both end at the port check. The first
 * problem found is returned as the error text.
 */
#include "webshell/absolute_url.hpp"

#include "webshell/ascii.hpp"
#include "webshell/utf8.hpp"

#include <cstdint>

namespace webshell {
namespace {

// Every escape whole, and the text with escapes decoded valid UTF-8 without NUL.
std::optional<std::string> escapes_problem(std::string_view text)
{
    // The NUL and UTF-8 checks run on the decoded text, so "%00" and "%FF" are caught as well as
    // the raw bytes.
    const auto decoded = percent_decoded(text);
    if (!decoded) return "invalid percent-encoding";
    if (decoded->find('\0') != std::string::npos) return "NUL in address";
    if (!is_valid_utf8(*decoded)) return "not UTF-8 once decoded";
    return std::nullopt;
}

// Decimal 0 to 255, no leading zero.
bool is_ipv4_octet(std::string_view text)
{
    // At most three digits keep `value` at 999 or less, so it cannot overflow: "0" and "255" pass,
    // "01" and "256" do not.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return false;
    unsigned value = 0;
    for (char c : text) {
        if (!ascii_digit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 255;
}

bool is_ipv4(std::string_view text)
{
    for (int octet = 0; octet < 4; ++octet) {
        const auto dot = text.find('.');
        // The first three octets need a dot after them and the fourth must have none, so "1.2.3"
        // and "1.2.3.4.5" both fail.
        if ((octet < 3) == (dot == std::string_view::npos)) return false;
        if (!is_ipv4_octet(text.substr(0, dot))) return false;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return true;
}

// Counts the 16-bit groups written out; "::1" has one and is compressed, "1:2:3:4:5:6:7:8" has
// eight and is not.
bool is_ipv6(std::string_view text)
{
    int groups = 0;
    bool compressed = false;
    if (text.starts_with("::")) {
        compressed = true;
        text.remove_prefix(2);
    } else if (text.starts_with(':')) {
        return false;
    }
    while (!text.empty()) {
        const auto colon = text.find(':');
        const std::string_view piece = text.substr(0, colon);
        if (colon == std::string_view::npos && piece.find('.') != std::string_view::npos) {
            if (!is_ipv4(piece)) return false;
            groups += 2;
            break;
        }
        if (piece.empty() || piece.size() > 4) return false;
        for (char c : piece)
            if (ascii_hex_value(c) < 0) return false;
        ++groups;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
        // One colon has just been removed, so another here makes a "::", which may appear once in
        // an address.
        if (text.starts_with(':')) {
            if (compressed) return false;
            compressed = true;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return false; // a single trailing colon
        }
    }
    // A "::" stands for at least one group, so at most seven others may be written.
    return compressed ? groups <= 7 : groups == 8;
}

// "[address]" or "[address%25zone]".
bool is_ip_literal(std::string_view inside)
{
    const auto zone = inside.find('%');
    if (zone == std::string_view::npos) return is_ipv6(inside);
    // The zone's `%` must itself be escaped and a name must follow: "fe80::1%25eth0" passes,
    // "fe80::1%25" does not.
    return inside.substr(zone).starts_with("%25") && inside.size() > zone + 3 && is_ipv6(inside.substr(0, zone));
}

// A registered name's characters: unreserved, sub-delims and escapes.
bool is_host_character(char c)
{
    return ascii_letter(c) || ascii_digit(c) || std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

std::optional<std::string> port_problem(std::string_view port)
{
    // An empty port passes. Checking the range at each digit keeps `value` from overflowing,
    // however long the port is.
    std::uint32_t value = 0;
    for (char c : port) {
        if (!ascii_digit(c)) return "invalid port";
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return "port out of range";
    }
    return std::nullopt;
}

} // namespace

bool is_uri_scheme(std::string_view text)
{
    if (text.empty() || !ascii_letter(text.front())) return false;
    for (char c : text)
        if (!ascii_letter(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::optional<std::string> percent_decoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text, so a final "%4" fails; "%41" gives 4 * 16 + 1
            // = 65, "A".
            const int high = i + 2 < text.size() ? ascii_hex_value(text[i + 1]) : -1;
            const int low = high < 0 ? -1 : ascii_hex_value(text[i + 2]);
            if (low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        decoded += c;
    }
    return decoded;
}

std::expected<UrlParts, std::string> parse_absolute_url(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || !is_uri_scheme(text.substr(0, colon))) return std::unexpected("no scheme");
    UrlParts parts{std::string(text.substr(0, colon)), std::nullopt, {}};
    const std::string_view rest = text.substr(colon + 1);
    if (auto problem = escapes_problem(rest)) return std::unexpected(std::move(*problem));
    // Without "//" there is no authority, as in "mailto:a@b", and the scheme alone is filled in.
    if (!rest.starts_with("//")) return parts;

    // With no delimiter found, npos - 2 is still far beyond the end, and substr stops at the end
    // of the text.
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = authority.find('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || !is_ip_literal(authority.substr(1, close - 1)))
            return std::unexpected("invalid IPv6 address");
        // The host keeps its brackets.
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::unexpected("invalid IPv6 address");
        if (!after.empty()) port = after.substr(1);
    } else {
        const auto port_colon = authority.find(':');
        host = authority.substr(0, port_colon);
        if (port_colon != std::string_view::npos) port = authority.substr(port_colon + 1);
        for (std::size_t i = 0; i < host.size(); ++i) {
            // Reading host[i + 1] relies on the escape check above. A first digit of 8 or more
            // means a byte from 0x80 up, so "%C3" is refused while "%41" stays, undecoded.
            const bool escaped_high = host[i] == '%' && ascii_hex_value(host[i + 1]) >= 8;
            if (static_cast<unsigned char>(host[i]) >= 0x80 || escaped_high) return std::unexpected("non-ASCII host name");
            if (!is_host_character(host[i])) return std::unexpected("invalid host name");
        }
    }
    if (auto problem = port_problem(port)) return std::unexpected(std::move(*problem));
    parts.host = std::string(host);
    parts.port = std::string(port);
    return parts;
}

} // namespace webshell
