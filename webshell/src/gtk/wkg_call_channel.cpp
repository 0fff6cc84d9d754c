// The one gate of every page call. A call is a POST to <call scheme>://localhost/<command>;
// it is judged by the engine-reported Origin of the calling frame and by the
// label of the window whose view made it, before its body is read. After the
// body has arrived, and again before a program command runs, the calling
// document must still be shown; a call whose caller is gone runs nothing.

#include "gtk/wkg_call_channel.hpp"

#include "core/callback_guard.hpp"
#include "glib/glib_owned.hpp"
#include "gtk/wkg_pending_call.hpp"
#include "gtk/wkg_view_commands.hpp"

#include "webshell/arguments.hpp"
#include "webshell/builtin_commands.hpp"
#include "webshell/call_request.hpp"

#include <cstring>
#include <functional>
#include <future>
#include <memory>

namespace webshell {
namespace {

std::string origin_of(WebKitURISchemeRequest* request)
{
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin ? origin : "";
}

void reply(CallChannel& calls, PendingCall& call, const Outcome& outcome, const std::optional<std::string>& stream)
{
    const std::uint64_t lines = stream ? calls.streams.lines(*stream, call.view(), call.origin()) : 0;
    call.answer(outcome, lines);
}

// What a call whose window closed, or whose page was replaced, is answered.
Outcome caller_gone(std::string_view command) { return Outcome::error(refusal_text(command)); }

// Gives the budget back whatever way the call ends.
struct BodyShare {
    BodyReads& reads;
    BodyBudget::Ticket ticket;
    ~BodyShare() { reads.leave(ticket); }
};

std::shared_ptr<BodyShare> body_share(CallChannel& calls)
{
    return std::make_shared<BodyShare>(calls.body_reads, calls.body_reads.enter());
}

// `share` is held by whoever holds the body, until the call is done with it.
void read_body(CallChannel& calls, const PendingCall& call, const BodyShare& share, BodyReads::Done done)
{
    // The getter hands over its reference; the reader takes one of its own.
    const auto body = glib::Owned<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(call.request()));
    calls.body_reads.read(body.get(), share.ticket, std::move(done));
}

// Program commands: run on the command thread, in arrival order, even though
// bodies finish arriving out of order. nullopt: the caller was gone when it arrived.
using Arrival = std::optional<BodyReads::Body>;

void run_on_worker(CallChannel& calls, std::shared_ptr<PendingCall> call)
{
    auto arrival = std::make_shared<std::promise<Arrival>>();
    auto share = body_share(calls);
    const std::uint64_t number = calls.next_call_number++;
    // The task ends on the command thread, with all it holds: no engine object.
    calls.worker.submit([&calls, number, command = call->command(), document = call->document(), share,
                         arrived = arrival->get_future().share()] {
        std::optional<std::string> stream;
        bool gone = false;
        const Outcome outcome = guard_command([&] {
            const Arrival& raw = arrived.get();
            if (!raw || !still_shown(document)) {
                gone = true;
                return caller_gone(command);
            }
            if (!*raw) return Outcome::error(raw->error());
            auto parsed = parse_call_body(**raw);
            if (!parsed) return Outcome::error(parsed.error());
            stream = parsed->stream;
            if (auto refused = undeclared_bytes(*parsed, command, calls.base64_arguments))
                return Outcome::error(*refused);
            auto answer = calls.dispatch ? calls.dispatch(*calls.app, command, parsed->args) : std::nullopt;
            return answer ? *answer : Outcome::error(command_not_found(command));
        });
        if (gone) stream.reset();
        calls.main_queue.post([&calls, number, outcome, stream] {
            auto parked = calls.at_command_thread.extract(number);
            if (!parked.empty()) reply(calls, *parked.mapped(), outcome, stream);
        });
    });
    // Its answer comes through this thread's loop: parked after the submit is in time.
    calls.at_command_thread.emplace(number, call);
    read_body(calls, *call, *share, [call, arrival](BodyReads::Body raw) {
        if (!call->caller_present()) {
            call->answer(caller_gone(call->command()));
            arrival->set_value(std::nullopt);
            return;
        }
        arrival->set_value(std::move(raw));
    });
}

void open_stream(CallChannel& calls, PendingCall& call, const Json& args)
{
    auto frame = take_optional_string(args, "event.stream", "frame");
    if (!frame) return call.answer(Outcome::error(frame.error()));
    if (frame->value_or("").size() > 64)
        return call.answer(Outcome::error(argument_error("event.stream", "frame", "at most 64 characters")));
    if (auto opened = calls.streams.open(call.request(), call.view(), call.origin(), frame->value_or("")); opened)
        call.answered_elsewhere();
    else
        call.answer(Outcome::error(opened.error()));
}

void run_builtin(CallChannel& calls, std::shared_ptr<PendingCall> call)
{
    auto share = body_share(calls);
    read_body(calls, *call, *share, [&calls, call, share](BodyReads::Body raw) {
        const ViewEntry* entry = calls.views.entry(call->view());
        if (!entry || !call->caller_present()) return call->answer(caller_gone(call->command()));
        if (!raw) return call->answer(Outcome::error(raw.error()));
        auto parsed = parse_call_body(*raw);
        if (!parsed) return call->answer(Outcome::error(parsed.error()));
        if (auto refused = undeclared_bytes(*parsed, call->command(), calls.base64_arguments))
            return reply(calls, *call, Outcome::error(*refused), parsed->stream);
        if (call->command() == "event.stream") return open_stream(calls, *call, parsed->args);
        const ViewCaller caller{call->view(), entry, call->origin()};
        const Outcome outcome = guard_command([&] {
            auto answer = run_view_command(calls, caller, call->command(), parsed->args);
            if (!answer) answer = run_context_command(calls.context, call->command(), parsed->args);
            return answer ? *answer : Outcome::error(command_not_found(call->command()));
        });
        reply(calls, *call, outcome, parsed->stream);
    });
}

} // namespace

void serve_call(WebKitURISchemeRequest* request, CallChannel& calls)
{
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // From here on every way out answers the page, an exception included.
    auto call = std::make_shared<PendingCall>(request, view, origin_of(request));
    const ViewEntry* entry = calls.views.entry(view);
    const auto command = command_from_path(webkit_uri_scheme_request_get_path(request));

    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0 || !command)
        return call->answer(Outcome::error(malformed_call("calls are POST requests to /<command>")));
    const Caller caller{entry ? std::string_view(entry->window_label) : std::string_view(), call->origin()};
    if (!entry || !admits(calls.context.policy, calls.context.page_names.asset_origin(), *command, caller))
        return call->answer(Outcome::error(refusal_text(*command)));
    call->admit(*command, entry->document);
    if (is_builtin_command(*command))
        run_builtin(calls, std::move(call));
    else
        run_on_worker(calls, std::move(call));
}

} // namespace webshell
