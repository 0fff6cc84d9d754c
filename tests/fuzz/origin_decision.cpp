// The access decision for the shell's own policy (panel host, any subdomain of
// the platform domain, embedded assets) against a slow reference that splits
// the origin by hand; and a parsed origin is well formed and parses back to itself.

#include "webshell/policy.hpp"

#include "property.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using webshell::CommandGrants;
using webshell::Grant;
using webshell::PageContext;
using webshell::RemotePattern;

constexpr std::string_view local_origin = "kelva-app://localhost";
constexpr std::string_view panel_host = "panel.kelva.io";
constexpr std::string_view platform_domain = "kelva.io";

// The order matters: the remote grants below refer to these patterns by position, 0 for the exact
// panel host and 1 for the subdomains of the platform domain.
constexpr std::array<RemotePattern, 2> remote_patterns{
    {{"https", panel_host, false}, {"https", platform_domain, true}}};
constexpr std::array<Grant, 3> main_window_grants{{{"main", PageContext::local, -1},
                                                   {"main", PageContext::remote, 0},
                                                   {"main", PageContext::remote, 1}}};
constexpr std::array<CommandGrants, 2> granted_commands{{{"tts_speak", main_window_grants},
                                                         {"kelva_update_chunk", main_window_grants}}};
constexpr webshell::Policy policy{remote_patterns, granted_commands};

// Only the first window and the first two commands are granted. The others differ by case, a
// trailing character or the whole name, and must be refused from every origin.
constexpr std::array<std::string_view, 5> windows{"main", "Main", "main ", "", "other"};
constexpr std::array<std::string_view, 4> commands{"tts_speak", "kelva_update_chunk", "tts_speak\n", "app.version"};

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// Empty parts are kept, so "a..b" gives "a", "" and "b", and an empty text gives one empty part.
// The parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Accepts lower case only, so the host has to be lowered first. Refusing empty labels rules out
// "a..kelva.io" and a trailing dot, as in "panel.kelva.io.".
bool is_label(std::string_view label)
{
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// A port written in decimal that means 443, the https default.
bool is_default_https_port(std::string_view digits)
{
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Leading zeros do not change the number, so "0443" passes. For "000" the search gives npos,
    // and min turns that into the full length, which leaves an empty text that is not 443.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    return digits == "443";
}

// "https://" + host names made of labels + an optional port 443, nothing else.
bool reference_remote_admits(std::string_view origin)
{
    const auto pieces = split(origin, ':');
    if (pieces.size() < 2 || pieces.size() > 3) return false;
    if (ascii_lower(pieces[0]) != "https" || !pieces[1].starts_with("//")) return false;
    if (pieces.size() == 3 && !is_default_https_port(pieces[2])) return false;
    // The lowered host is a named string because the labels below are views into it. A path or
    // user part needs no test of its own, since '/' and '@' are not label characters.
    const std::string host = ascii_lower(pieces[1].substr(2));
    const auto labels = split(host, '.');
    if (!std::all_of(labels.begin(), labels.end(), is_label)) return false;
    if (host == panel_host) return true;
    // Whole labels are compared, so "a.notkelva.io" does not pass as a subdomain, and at least
    // three are required, so "kelva.io" itself is refused.
    return labels.size() >= 3 && labels[labels.size() - 2] == "kelva" && labels.back() == "io";
}

bool reference_admits(std::string_view window, std::string_view command, std::string_view origin)
{
    if (window != "main" || (command != "tts_speak" && command != "kelva_update_chunk")) return false;
    // The local origin must match byte for byte, while the remote ones are compared without regard
    // to case.
    return origin == local_origin || reference_remote_admits(origin);
}

// Text that the parser refuses is not judged here; the rules below hold for any origin it accepts,
// whether or not the policy admits it.
void check_parsed(std::string_view text)
{
    const auto origin = webshell::parse_origin(text);
    if (!origin) return;
    fuzz::require(!origin->scheme.empty() && ascii_lower(origin->scheme) == origin->scheme, "scheme in lower case");
    fuzz::require(!origin->host.empty() && ascii_lower(origin->host) == origin->host, "host in lower case");
    if (origin->port) {
        fuzz::require(*origin->port >= 1 && *origin->port <= 65535, "port from 1 to 65535");
        fuzz::require(!(origin->scheme == "https" && *origin->port == 443) &&
                          !(origin->scheme == "http" && *origin->port == 80),
                      "a default port is dropped");
    }
    // The port is written only when the parser kept one. Since default ports are dropped, the
    // second parse must again find none in that case.
    std::string written = origin->scheme + "://" + origin->host;
    if (origin->port) written += ":" + std::to_string(*origin->port);
    const auto again = webshell::parse_origin(written);
    fuzz::require(again && again->scheme == origin->scheme && again->host == origin->host &&
                      again->port == origin->port,
                  "a reduced origin parses back to itself");
}

} // namespace

// Input: one byte choosing the window and the command, then the Origin header.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string_view window = windows[data[0] % windows.size()];
    // The quotient picks the command, so one byte reaches every pair of window and command: 0 is
    // "main" with "tts_speak", 5 is "main" with "kelva_update_chunk".
    const std::string_view command = commands[data[0] / windows.size() % commands.size()];
    const std::string_view origin(reinterpret_cast<const char*>(data + 1), size - 1);

    const bool admitted = webshell::admits(policy, local_origin, command, {window, origin});
    const bool expected = reference_admits(window, command, origin);
    // Equality is split into two checks so that a failure tells whether the decision was too wide
    // or too narrow.
    fuzz::require(!admitted || expected, "never admits a caller outside the policy");
    fuzz::require(admitted || !expected, "admits every caller that the policy names");
    check_parsed(origin);
    return 0;
}
