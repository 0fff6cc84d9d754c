#pragma once
// The access policy: which window, which pages and which commands may call
// native code. Compiled at build time; judged for every call before dispatch.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace webshell {

// A remote page pattern. The port is always the scheme's default one.
struct RemotePattern {
    std::string_view scheme; // lower case, "https"
    std::string_view host;   // lower case
    bool subdomains;         // false: exactly `host`; true: any name ending in "." + host
};

enum class PageContext { local, remote };

// One grant of a command: calls from `window` whose page is local, or matches
// remote pattern `remote_pattern` (an index into Policy::remote_patterns).
struct Grant {
    std::string_view window;
    PageContext context;
    int remote_pattern; // -1 for local
};

struct CommandGrants {
    std::string_view command;
    std::span<const Grant> grants;
};

struct Policy {
    std::span<const RemotePattern> remote_patterns;
    std::span<const CommandGrants> commands;
};

// An origin as the engine serialises it, reduced: lower-case scheme and host,
// port empty when it is the scheme's default.
struct Origin {
    std::string scheme;
    std::string host;
    std::optional<unsigned> port;
};

// Strict parse of a serialised origin ("scheme://host[:port]", nothing else).
// "null", userinfo, paths and malformed ports yield nullopt.
std::optional<Origin> parse_origin(std::string_view text);

bool matches(const RemotePattern& pattern, const Origin& origin);

// Whether two serialised origins name one origin (letter case and an explicit
// default port aside); false when either does not parse.
bool same_origin(std::string_view a, std::string_view b);

// The caller of one command, as the engine reports it (never as the page claims).
struct Caller {
    std::string_view window; // label of the window whose web view made the call
    std::string_view origin; // Origin header of the calling frame; empty when absent
};

// `local_origin` is the serialised origin of the embedded assets.
bool admits(const Policy& policy, std::string_view local_origin, std::string_view command, const Caller& caller);

// Whether any grant admits pages of the caller's origin in the caller's window:
// what the layer asks before it lets a page start something of its own (a download).
bool admits_page(const Policy& policy, std::string_view local_origin, const Caller& caller);

// The rejection text for a refused call.
std::string refusal_text(std::string_view command);

} // namespace webshell
