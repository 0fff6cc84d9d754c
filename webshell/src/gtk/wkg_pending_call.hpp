#pragma once
// The answering edge of one page call: it answers exactly once, and a call
// dropped without an answer is answered with an internal error. It holds the
// engine's request, so it lives and goes on the loop thread only; the command
// thread is handed plain data (CallChannel).

#include "glib/glib_owned.hpp"
#include "gtk/wkg_views.hpp"

#include "webshell/outcome.hpp"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace webshell {

inline constexpr const char* unanswered_call_text = "internal error: the call was dropped unanswered";

class PendingCall {
public:
    PendingCall(WebKitURISchemeRequest* request, WebKitWebView* view, std::string origin);
    ~PendingCall();
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    // Only the first answer counts.
    void answer(const Outcome& outcome, std::uint64_t stream_lines = 0);
    // Another part finished the request (an event stream); nothing more is owed.
    void answered_elsewhere() { answered_ = true; }

    // The calling document, once the call has been admitted.
    void admit(std::string command, DocumentLife document);
    const DocumentLife& document() const { return document_; }
    bool caller_present() const { return still_shown(document_); }

    WebKitURISchemeRequest* request() const { return request_.get(); }
    WebKitWebView* view() const { return view_; } // compared, never dereferenced after the call was judged
    const std::string& origin() const { return origin_; }
    const std::string& command() const { return command_; }

private:
    std::thread::id loop_thread_ = std::this_thread::get_id();
    glib::Owned<WebKitURISchemeRequest> request_;
    WebKitWebView* view_;
    std::string origin_;
    std::string command_;
    DocumentLife document_;
    bool answered_ = false;
};

} // namespace webshell
