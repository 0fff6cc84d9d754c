#include "win32/wv2_call_channel.hpp"

#include "core/call_reply.hpp"
#include "win32/w32_call_gate.hpp"
#include "win32/w32_wide_text.hpp"
#include "win32/wv2_com.hpp"

#include "webshell/builtin_commands.hpp"
#include "webshell/call_request.hpp"

#include <shlwapi.h>

#include <memory>

namespace webshell {
namespace {

std::string header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name)
{
    BOOL present = FALSE;
    if (headers == nullptr || FAILED(headers->Contains(name, &present)) || !present) return {};
    LPWSTR value = nullptr;
    if (FAILED(headers->GetHeader(name, &value))) return {};
    return narrow(take_com_string(value));
}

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
    while (body.size() <= max_call_body_bytes) {
        ULONG read = 0;
        const HRESULT result = content->Read(piece, sizeof piece, &read);
        if (FAILED(result) || read == 0) break;
        body.append(piece, read);
        if (result == S_FALSE) break;
    }
    return body;
}

Outcome guarded(const std::function<Outcome()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        return Outcome::error(std::string("internal error: ") + error.what());
    } catch (...) {
        return Outcome::error("internal error: an exception of unknown type");
    }
}

HRESULT answer(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
               const std::string& origin, const Outcome& outcome)
{
    const std::string body = call_reply_body(outcome, 0);
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    if (!stream) return E_OUTOFMEMORY;
    std::string headers;
    for (const auto& [name, value] : call_reply_headers(origin, "application/json")) {
        if (!headers.empty()) headers += "\r\n";
        headers += name + ": " + value;
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment->CreateWebResourceResponse(stream.Get(), 200, L"OK", wide(headers).c_str(), &response);
    if (FAILED(made)) return made;
    return args->put_Response(response.Get());
}

// The parsed body's refusal, or nullopt when the command may run.
std::optional<Outcome> body_problem(const CallChannel& calls, const std::string& command,
                                    const std::expected<CallRequest, std::string>& parsed)
{
    if (!parsed) return Outcome::error(parsed.error());
    if (auto refused = undeclared_bytes(*parsed, command, calls.base64_arguments)) return Outcome::error(*refused);
    return std::nullopt;
}

} // namespace

HRESULT serve_call(CallChannel& calls, ICoreWebView2Environment* environment,
                   ICoreWebView2WebResourceRequestedEventArgs* args, std::string_view window_label)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request) return E_INVALIDARG;
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    request->get_Headers(&headers);
    InterceptedCall call{request_text(request.Get(), &ICoreWebView2WebResourceRequest::get_Uri),
                         request_text(request.Get(), &ICoreWebView2WebResourceRequest::get_Method),
                         header(headers.Get(), L"Origin"), std::string(window_label)};
    const GateVerdict verdict = judge_intercepted_call(calls.context.policy, calls.context.page_names, call);
    if (verdict.kind == GateVerdict::Kind::answer_now) return answer(environment, args, call.origin_header, verdict.answer);

    auto parsed = parse_call_body(read_body(request.Get()));
    if (auto problem = body_problem(calls, verdict.command, parsed))
        return answer(environment, args, call.origin_header, *problem);
    if (is_builtin_command(verdict.command)) {
        const Outcome outcome = guarded([&] {
            auto answered = run_context_command(calls.context, verdict.command, parsed->args);
            return answered ? *answered : Outcome::error(command_not_found(verdict.command));
        });
        return answer(environment, args, call.origin_header, outcome);
    }

    // Program commands run on the command thread in arrival order; the answer
    // comes back to the UI thread, which completes the deferral.
    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return E_FAIL;
    // The runtime's objects are touched, released included, on the UI thread only:
    // the command thread carries them as one pointer it never follows.
    struct Held {
        ComPtr<ICoreWebView2Environment> environment;
        ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
        ComPtr<ICoreWebView2Deferral> deferral;
    };
    auto* held = new Held{environment, args, std::move(deferral)};
    calls.worker.submit([&calls, command = verdict.command, call_args = std::move(parsed->args),
                         origin = call.origin_header, held] {
        const Outcome outcome = guarded([&] {
            auto answered = calls.dispatch ? calls.dispatch(*calls.app, command, call_args) : std::nullopt;
            return answered ? *answered : Outcome::error(command_not_found(command));
        });
        calls.main_queue.post([held, origin, outcome] {
            const std::unique_ptr<Held> owned(held);
            answer(owned->environment.Get(), owned->args.Get(), origin, outcome);
            owned->deferral->Complete();
        });
    });
    return S_OK;
}

} // namespace webshell
