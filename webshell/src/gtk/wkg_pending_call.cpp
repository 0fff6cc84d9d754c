#include "gtk/wkg_pending_call.hpp"

#include "gtk/wkg_reply.hpp"

namespace webshell {

PendingCall::PendingCall(WebKitURISchemeRequest* request, WebKitWebView* view, std::string origin, MainQueue& queue)
    : request_(glib::Owned<WebKitURISchemeRequest>::ref(request)), view_(view), origin_(std::move(origin)), queue_(queue)
{
}

PendingCall::~PendingCall()
{
    if (answered_) return;
    // The request may only be finished on the loop thread; this may be a worker.
    try {
        queue_.post([request = request_.release(), origin = std::move(origin_)] {
            const auto owned = glib::Owned<WebKitURISchemeRequest>::adopt(request);
            finish_call(owned.get(), origin, Outcome::error(unanswered_call_text), 0);
        });
    } catch (...) {
        // Out of memory in a destructor: the request stays unfinished rather than the process ending.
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
