/*
 * Judges a page's call from its address, method, origin and window alone, and refuses navigations
 * by scheme. A call passes the address check, then the method and command check, then the policy;
 * the first failure yields a finished answer.
 */
#include "win32/w32_call_gate.hpp"

#include "webshell/ascii.hpp"
#include "webshell/call_request.hpp"

namespace webshell {
namespace {

bool has_scheme(std::string_view uri, std::string_view scheme)
{
    // Requires the colon right after the name, so a longer scheme with the same start does not
    // match. Only the address is lowered: scheme must be lower case.
    if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
    return ascii_lower(uri.substr(0, scheme.size())) == scheme;
}

// A poll reads the caller's event stream: it is admitted where opening one is.
std::string_view granted_as(std::string_view command) { return command == "event.next" ? "event.stream" : command; }

} // namespace

GateVerdict judge_intercepted_call(const Policy& policy, const PageNames& names, const InterceptedCall& call)
{
    const std::string call_prefix = names.call_address_prefix();
    const auto malformed = [] {
        return GateVerdict{GateVerdict::Kind::answer_now, {},
                           Outcome::error(malformed_call("calls are POST requests to /<command>"))};
    };
    if (!call.uri.starts_with(call_prefix)) return malformed();
    std::string_view path = std::string_view(call.uri).substr(call_prefix.size() - 1);
    path = path.substr(0, path.find_first_of("?#"));
    const auto command = command_from_path(path);
    if (call.method != "POST" || !command) return malformed();
    const Caller caller{call.window_label, call.origin_header};
    if (call.window_label.empty() || !admits(policy, names.asset_origin(), granted_as(*command), caller))
        return {GateVerdict::Kind::answer_now, *command, Outcome::error(refusal_text(*command))};
    return {GateVerdict::Kind::admitted, *command, Outcome::result(nullptr)};
}

bool navigation_refused(const PageNames& names, std::string_view uri, bool top_frame)
{
    if (has_scheme(uri, names.call_scheme)) return true;
    return !top_frame && has_scheme(uri, names.asset_scheme);
}

} // namespace webshell
