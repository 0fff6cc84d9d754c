/*
 * Takes a web view's request from the call gate to its answer. The gate judges address, method,
 * origin and window first; only then is the body read and parsed. Stream and built-in commands are
 * handled on the UI thread, where a poll may be held under a deferral until lines come or its time
 * ends. Other commands go to the worker thread, and their outcome is posted back to the UI thread
 * to be answered there. The window label and origin form the owner passed with each stream lookup,
 * so both must stay the same from one call to the next.
 */
#include "win32/wv2_call_channel.hpp"

#include "core/callback_guard.hpp"
#include "core/call_reply.hpp"
#include "core/event_arguments.hpp"
#include "win32/w32_call_gate.hpp"
#include "win32/w32_ui_timer.hpp"
#include "webshell/wide_text_win32.hpp"
#include "win32/wv2_com.hpp"

#include "webshell/arguments.hpp"
#include "webshell/builtin_commands.hpp"
#include "webshell/call_request.hpp"

#include <shlwapi.h>

#include <memory>

namespace webshell {
namespace {

// An absent header, a null header list and a failed read all give an empty string, so the gate
// sees them alike.
std::string header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name)
{
    BOOL present = FALSE;
    if (headers == nullptr || FAILED(headers->Contains(name, &present)) || !present) return {};
    LPWSTR value = nullptr;
    if (FAILED(headers->GetHeader(name, &value))) return {};
    return narrow(take_com_string(value));
}

// The getter is passed as a member pointer so that address and method share the same freeing of
// the COM string. A failed getter gives an empty string.
std::string request_text(ICoreWebView2WebResourceRequest* request, HRESULT (STDMETHODCALLTYPE ICoreWebView2WebResourceRequest::*get)(LPWSTR*))
{
    LPWSTR value = nullptr;
    if (FAILED((request->*get)(&value))) return {};
    return narrow(take_com_string(value));
}

// The body, read whole up to one byte past the limit (parse_call_body refuses that).
std::string read_body(ICoreWebView2WebResourceRequest* request)
{
    ComPtr<IStream> content;
    std::string body;
    if (FAILED(request->get_Content(&content)) || !content) return body;
    char piece[64 * 1024];
    // The test comes before each read, so a body of exactly the limit is read once more to learn
    // whether it ends there. The last piece is kept whole, so the result can exceed the limit by
    // up to 65536 bytes.
    while (body.size() <= max_call_body_bytes) {
        ULONG read = 0;
        const HRESULT result = content->Read(piece, sizeof piece, &read);
        if (FAILED(result) || read == 0) break;
        body.append(piece, read);
        // S_FALSE means fewer bytes came than were asked for: the stream has ended, and what came
        // is already appended.
        if (result == S_FALSE) break;
    }
    return body;
}

HRESULT respond(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
                const std::string& origin, const std::string& body, const std::string& content_type)
{
    // The stream holds its own copy of the body, so `body` may go once this returns, even if the
    // runtime reads the response later.
    const ComPtr<IStream> stream = adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    if (!stream) return E_OUTOFMEMORY;
    std::string headers;
    for (const auto& [name, value] : call_reply_headers(origin, content_type)) {
        // The separator goes between headers only: two headers give "a: 1\r\nb: 2", with no line
        // end after the last.
        if (!headers.empty()) headers += "\r\n";
        headers += name + ": " + value;
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    // The status is 200 for failed commands too; the page learns of the failure from the body.
    const HRESULT made = environment->CreateWebResourceResponse(stream.Get(), 200, L"OK", wide(headers).c_str(), &response);
    if (FAILED(made)) return made;
    return args->put_Response(response.Get());
}

// Wraps an outcome as JSON. `stream_lines` is how many lines the caller's event stream has so far,
// 0 when the call named no stream.
HRESULT answer(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
               const std::string& origin, const Outcome& outcome, std::uint64_t stream_lines = 0)
{
    return respond(environment, args, origin, call_reply_body(outcome, stream_lines), "application/json");
}

constexpr const char* stream_type = "application/x-ndjson";

// The runtime's objects of one request, touched and released on the UI thread only.
struct Held {
    // These references keep the request's objects alive after the event handler has returned,
    // until the deferral is completed.
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
};

// event.next: answered at once when lines wait, else held until one comes or
// the hold ends; a stream gone meanwhile answers closed.
HRESULT poll_stream(CallChannel& calls, ICoreWebView2Environment* environment,
                    ICoreWebView2WebResourceRequestedEventArgs* args, const StreamOwner& owner, const Json& call_args)
{
    auto id = take_string(call_args, "event.next", "stream");
    if (!id) return answer(environment, args, owner.origin, Outcome::error(id.error()));
    auto after = take_optional_u64(call_args, "event.next", "after");
    // `after` is an expected around an optional: a bad value brings its own error, while a key
    // left out parses well but empty and is reported as missing.
    if (!after || !*after)
        return answer(environment, args, owner.origin,
                      Outcome::error(after ? missing_key_error("event.next", "after") : after.error()));
    PolledStream* stream = calls.streams.find(*id, owner);
    if (!stream) return answer(environment, args, owner.origin, Outcome::error("unknown event stream"));
    // Taken before poll(), because the callback completes it whether lines are waiting already or
    // come later. The refusals above answer directly and need none.
    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return E_FAIL;
    auto held = std::make_shared<Held>(Held{environment, args, std::move(deferral)});
    stream->poll(**after, [&calls, held, id = *id, owner](std::vector<std::string> lines, std::uint64_t last) {
        // Looked up again by id, since the stream may have gone while the poll was held; the
        // pointer found earlier could dangle.
        const PolledStream* now = calls.streams.find(id, owner);
        respond(held->environment.Get(), held->args.Get(), owner.origin,
                poll_answer(lines, last, now == nullptr || now->closed()), stream_type);
        // Completed after the response is set, and even when setting it failed, so that the
        // request does not hang.
        held->deferral->Complete();
    });
    // With the default hold of 20000 ms, a poll that gets no line is told to expire after 20
    // seconds. The timer carries the id and owner, not the stream's pointer, for the stream may be
    // gone by then.
    run_later(calls.poll_hold_ms, [&calls, alive = std::weak_ptr<int>(calls.alive), id = *id, owner] {
        // Must come before `calls` is touched: the reference is dead once the channel is.
        if (alive.expired()) return;
        if (PolledStream* waiting = calls.streams.find(id, owner)) waiting->expire();
    });
    return S_OK;
}

// The event.* commands, which need the caller's window and origin.
std::optional<Outcome> run_event_command(CallChannel& calls, const StreamOwner& owner, std::string_view command,
                                         const Json& call_args)
{
    if (command == "event.listen") {
        auto event = take_event_name(call_args, "event.listen");
        if (!event) return Outcome::error(event.error());
        auto stream = take_string(call_args, "event.listen", "stream");
        if (!stream) return Outcome::error(stream.error());
        auto listener = calls.streams.listen(*stream, owner, *event);
        return listener ? Outcome::result(*listener) : Outcome::error(listener.error());
    }
    // Two names for one action, which differ only in the key that carries the listener's number:
    // "id" for the first, "rid" for the second.
    if (command == "event.unlisten" || command == "resources.close") {
        const std::string_view key = command == "event.unlisten" ? "id" : "rid";
        auto listener = take_id(call_args, command, key);
        if (!listener) return Outcome::error(listener.error());
        if (!calls.streams.unlisten(*listener, owner)) return Outcome::error("unknown listener");
        return Outcome::result(nullptr);
    }
    if (command == "event.emit") {
        auto event = take_event_name(call_args, "event.emit");
        if (!event) return Outcome::error(event.error());
        // A page must not pass for the application to its listeners.
        for (const auto& prefix : calls.native_event_prefixes)
            if (event->starts_with(prefix)) return Outcome::error("event " + *event + " is emitted only by the application");
        // A payload left out reaches the listeners as null; it is not an error.
        const auto payload = call_args.find("payload");
        calls.app->emit(*event, payload == call_args.end() ? Json(nullptr) : *payload);
        return Outcome::result(nullptr);
    }
    // Not an event command: serve_call then tries the view queries and the context commands.
    return std::nullopt;
}

// The parsed body's refusal, or nullopt when the command may run.
std::optional<Outcome> body_problem(const CallChannel& calls, const std::string& command,
                                    const std::expected<CallRequest, std::string>& parsed)
{
    // Must be tested first, since the next check reads the parsed request.
    if (!parsed) return Outcome::error(parsed.error());
    if (auto refused = undeclared_bytes(*parsed, command, calls.base64_arguments)) return Outcome::error(*refused);
    return std::nullopt;
}

} // namespace

// A failing HRESULT means that no response was set. A command that is refused or fails is still a
// served request: its error travels in the reply body with S_OK.
HRESULT serve_call(CallChannel& calls, ICoreWebView2Environment* environment,
                   ICoreWebView2WebResourceRequestedEventArgs* args, const CallerView& caller)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request) return E_INVALIDARG;
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    // The result may be ignored: on failure the pointer stays null, which header() reads as no
    // Origin.
    request->get_Headers(&headers);
    // The window label comes from the calling view and not from the request, so a page cannot name
    // another window.
    InterceptedCall call{request_text(request.Get(), &ICoreWebView2WebResourceRequest::get_Uri),
                         request_text(request.Get(), &ICoreWebView2WebResourceRequest::get_Method),
                         header(headers.Get(), L"Origin"), std::string(caller.window_label)};
    const GateVerdict verdict = judge_intercepted_call(calls.context.policy, calls.context.page_names, call);
    // Returns before the body is read, so a refused call costs no body memory.
    if (verdict.kind == GateVerdict::Kind::answer_now) return answer(environment, args, call.origin_header, verdict.answer);

    auto parsed = parse_call_body(read_body(request.Get()));
    if (auto problem = body_problem(calls, verdict.command, parsed))
        return answer(environment, args, call.origin_header, *problem);
    const StreamOwner owner{call.window_label, call.origin_header};
    // Captures `owner` by reference, so it is only for answers made before this function returns;
    // the worker's path below copies the owner and counts for itself.
    const auto lines_of_caller = [&calls, &owner](const std::optional<std::string>& stream) {
        return stream ? calls.streams.lines(*stream, owner) : 0;
    };
    if (verdict.command == "event.stream") {
        auto frame = take_optional_string(parsed->args, "event.stream", "frame");
        if (!frame) return answer(environment, args, call.origin_header, Outcome::error(frame.error()));
        // The length is counted in bytes of the string: 64 pass, 65 are refused. A frame left out
        // counts as empty and passes.
        if (frame->value_or("").size() > 64)
            return answer(environment, args, call.origin_header,
                          Outcome::error(argument_error("event.stream", "frame", "at most 64 characters")));
        // Opens the stream and replies with its id as a single line of JSON; the page passes that
        // id to event.next and event.listen.
        const std::string id = calls.streams.open(owner, frame->value_or(""));
        return respond(environment, args, call.origin_header, Json{{"stream", id}}.dump() + "\n", stream_type);
    }
    if (verdict.command == "event.next") return poll_stream(calls, environment, args, owner, parsed->args);
    if (is_builtin_command(verdict.command)) {
        // The three groups are tried in turn and the first to answer wins; a name that none of
        // them knows becomes a command-not-found error.
        const Outcome outcome = guard_command([&] {
            auto answered = run_event_command(calls, owner, verdict.command, parsed->args);
            if (!answered) answered = run_view_query(caller, call.origin_header, verdict.command);
            if (!answered) answered = run_context_command(calls.context, verdict.command, parsed->args);
            return answered ? *answered : Outcome::error(command_not_found(verdict.command));
        });
        // The lines are counted after the command has run, so any that it put on the caller's own
        // stream are included.
        return answer(environment, args, call.origin_header, outcome, lines_of_caller(parsed->stream));
    }

    // Program commands run on the command thread in arrival order; the answer
    // comes back to the UI thread, which completes the deferral.
    ComPtr<ICoreWebView2Deferral> deferral;
    // Taken before returning, because without a deferral the runtime would go on with the request
    // before the command had an answer.
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return E_FAIL;
    // The runtime's objects are touched, released included, on the UI thread only:
    // the command thread carries them as one pointer it never follows.
    auto* held = new Held{environment, args, std::move(deferral)};
    // Everything but the channel is captured by value, as the request's locals are gone by the
    // time the worker gets to it.
    calls.worker.submit([&calls, command = verdict.command, call_args = std::move(parsed->args),
                         stream = parsed->stream, owner, held] {
        const Outcome outcome = guard_command([&] {
            // A program that set no dispatch function gets the same reply as one whose dispatch
            // does not know the command.
            auto answered = calls.dispatch ? calls.dispatch(*calls.app, command, call_args) : std::nullopt;
            return answered ? *answered : Outcome::error(command_not_found(command));
        });
        calls.main_queue.post([&calls, held, stream, owner, outcome] {
            // Takes ownership back on the UI thread, so the runtime's objects are released here
            // when the task ends, after Complete().
            const std::unique_ptr<Held> owned(held);
            // Counted now: the command's own events are on the stream before its reply.
            answer(owned->environment.Get(), owned->args.Get(), owner.origin, outcome,
                   stream ? calls.streams.lines(*stream, owner) : 0);
            owned->deferral->Complete();
        });
    });
    // Says only that the call was queued; the answer follows through the deferral.
    return S_OK;
}

} // namespace webshell
