#pragma once
// The Windows backend's call gate, apart from the runtime's own types: the
// binding to the system web view fills an InterceptedCall from the
// intercepted request (its Origin header as the engine set it, and the label
// of the window whose view made it) and acts on the verdict.

#include "webshell/outcome.hpp"
#include "webshell/page_names.hpp"
#include "webshell/policy.hpp"

#include <string>
#include <string_view>

namespace webshell {

struct InterceptedCall {
    std::string uri;           // as the engine reports it: <call scheme>://localhost/<command>
    std::string method;
    std::string origin_header; // empty when the request carried none
    std::string window_label;  // empty when the view belongs to no window of ours
};

struct GateVerdict {
    enum class Kind {
        answer_now, // `answer` is the reply; the body is never read
        admitted,   // read the body (up to the size limit), then run `command`
    };
    Kind kind;
    std::string command;
    Outcome answer = Outcome::result(nullptr);
};

// Decides before the body is touched, as the Linux backend does. event.next
// (a poll of the caller's event stream) is admitted where event.stream is.
GateVerdict judge_intercepted_call(const Policy& policy, const PageNames& names, const InterceptedCall& call);

// Navigations into the call scheme are never allowed, from any frame; the
// embedded pages may not be framed. Scheme names are compared without case.
bool navigation_refused(const PageNames& names, std::string_view uri, bool top_frame);

} // namespace webshell
