#include "gtk/wkg_pending_call.hpp"

#include "gtk/wkg_reply.hpp"

#include <cassert>

namespace webshell {

PendingCall::PendingCall(WebKitURISchemeRequest* request, WebKitWebView* view, std::string origin)
    : request_(glib::Owned<WebKitURISchemeRequest>::ref(request)), view_(view), origin_(std::move(origin))
{
}

PendingCall::~PendingCall()
{
    // The engine's objects are not thread-safe: the request goes where it came from.
    assert(std::this_thread::get_id() == loop_thread_);
    if (!answered_) {
        try {
            finish_call(request_.get(), origin_, Outcome::error(unanswered_call_text), 0);
        } catch (...) {
            // Out of memory in a destructor: the request stays unfinished rather than the process ending.
        }
    }
}

void PendingCall::answer(const Outcome& outcome, std::uint64_t stream_lines)
{
    if (answered_) return;
    answered_ = true;
    finish_call(request_.get(), origin_, outcome, stream_lines);
}

void PendingCall::admit(std::string command, DocumentLife document)
{
    command_ = std::move(command);
    document_ = std::move(document);
}

} // namespace webshell
