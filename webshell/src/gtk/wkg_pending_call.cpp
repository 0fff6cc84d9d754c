#include "gtk/wkg_pending_call.hpp"

#include "gtk/wkg_reply.hpp"

namespace webshell {

PendingCall::PendingCall(WebKitURISchemeRequest* request, WebKitWebView* view, std::string origin, MainQueue& queue)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), view_(view), origin_(std::move(origin)), queue_(queue)
{
}

PendingCall::~PendingCall()
{
    if (answered_) {
        g_object_unref(request_);
        return;
    }
    // The request may only be finished on the loop thread; this may be a worker.
    try {
        queue_.post([request = request_, origin = std::move(origin_)] {
            finish_call(request, origin, Outcome::error(unanswered_call_text), 0);
            g_object_unref(request);
        });
    } catch (...) {
        // Out of memory in a destructor: the request stays unfinished rather than the process ending.
    }
}

void PendingCall::answer(const Outcome& outcome, std::uint64_t stream_lines)
{
    if (answered_) return;
    answered_ = true;
    finish_call(request_, origin_, outcome, stream_lines);
}

void PendingCall::admit(std::string command, DocumentLife document)
{
    command_ = std::move(command);
    document_ = std::move(document);
}

} // namespace webshell
