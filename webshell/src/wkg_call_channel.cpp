// The one gate of every page call. A call is a POST to kelva-ipc://localhost/<command>;
// it is judged by the engine-reported Origin of the calling frame and by the
// label of the window whose view made it, before its body is read.

#include "gtk_app_impl.hpp"
#include "wkg_reply.hpp"
#include "wkg_view_commands.hpp"

#include "webshell/builtin_commands.hpp"
#include "webshell/call_request.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

namespace webshell {
namespace {

// Most bodies are small; a large one gets reads as large as what came so far.
constexpr std::size_t first_read_size = 16 * 1024;
constexpr std::size_t largest_read_size = 4 * 1024 * 1024;

// What a call needs once serve_call has returned, shared by the lambdas that read, run and answer
// it. The reference keeps the request alive until the last of them is gone; copying is deleted
// because a second destructor would drop the same reference again.
struct PendingCall {
    WebKitURISchemeRequest* request; // owned reference
    WebKitWebView* view;             // compared, never dereferenced after the call was judged
    std::string origin;
    std::string command;

    PendingCall(WebKitURISchemeRequest* r, WebKitWebView* v, std::string o, std::string c)
        : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))), view(v), origin(std::move(o)), command(std::move(c))
    {
    }
    ~PendingCall() { g_object_unref(request); }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
};

// Reads the request body without blocking the loop; stops one byte past the
// limit so that the parser can refuse it without holding all of it.
class BodyReader {
public:
    using Done = std::function<void(std::expected<std::string, std::string>)>;

    // The reader lives on the heap and deletes itself in finish, so no pointer to it is kept here.
    // `done` runs once, with the whole body or with a reason.
    static void start(WebKitURISchemeRequest* request, Done done)
    {
        // Ours to release: the getter hands over its reference.
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        // No body counts as an empty one, and `done` then runs before start returns;
        // parse_call_body refuses the empty text as not JSON.
        if (!body) {
            done(std::string());
            return;
        }
        auto* reader = new BodyReader{body, {}, std::move(done)};
        reader->read_more();
    }

private:
    BodyReader(GInputStream* s, std::string d, Done f) : stream(s), data(std::move(d)), done(std::move(f)) {}

    // Straight into the body's own buffer: bodies are megabytes during a hand-off.
    void read_more()
    {
        // When each read fills its space, the sizes run 16 KiB, 16 KiB, 32 KiB, 64 KiB and so on
        // up to 4 MiB, so a large body needs few trips through the loop.
        const std::size_t size = std::clamp(filled, first_read_size, largest_read_size);
        data.resize(filled + size);
        // The read writes into `data` after this function has returned, so the string must not be
        // resized or moved until on_read runs.
        g_input_stream_read_async(stream, data.data() + filled, size, G_PRIORITY_DEFAULT, nullptr,
                                  &BodyReader::on_read, this);
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data)
    {
        auto* reader = static_cast<BodyReader*>(data);
        GError* error = nullptr;
        const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
        if (size < 0) {
            std::string reason = std::string("malformed call: body could not be read: ") + error->message;
            g_error_free(error);
            reader->finish(std::unexpected(std::move(reason)));
            return;
        }
        reader->filled += static_cast<std::size_t>(size);
        // Size 0 is the end of the body. A body past the limit ends the reading too and is handed
        // over for parse_call_body to refuse. In both cases the resize cuts off the space that the
        // last read left unused.
        if (size == 0 || reader->filled > max_call_body_bytes) {
            reader->data.resize(reader->filled);
            reader->finish(std::move(reader->data));
            return;
        }
        reader->read_more();
    }

    // Callers must return at once: the reader no longer exists when this is done.
    void finish(std::expected<std::string, std::string> result)
    {
        done(std::move(result));
        g_object_unref(stream);
        delete this;
    }

    GInputStream* stream;
    std::string data;
    std::size_t filled = 0;
    Done done;
};

// Empty when the request has no headers or no Origin; reply_headers then leaves out the header
// that lets a page read the reply.
std::string origin_of(WebKitURISchemeRequest* request)
{
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin ? origin : "";
}

void reply(App::Impl& impl, const PendingCall& call, const Outcome& outcome, const std::optional<std::string>& stream)
{
    // Counted only now, after the command has run, so that lines written to the stream in the
    // meantime are included.
    const std::uint64_t lines = stream ? impl.streams.lines(*stream, call.view, call.origin) : 0;
    finish_call(call.request, call.origin, outcome, lines);
}

// Turns a std::exception into an error reply, so that a failing command still gets its answer and
// the thread that ran it goes on.
Outcome guarded(const std::function<Outcome()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        return Outcome::error(std::string("internal error: ") + error.what());
    }
}

// Program commands: run on the command thread, in arrival order, even though
// bodies finish arriving out of order.
void run_on_worker(App::Impl& impl, std::shared_ptr<PendingCall> call)
{
    // Behind a shared pointer because BodyReader::Done is a std::function, which needs a copyable
    // target, and a promise can only be moved.
    auto body = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
    // The job is queued before its body is read, and waits for it in `arrived.get()`. If call A
    // comes before call B but B's body is complete first, B still runs after A. The future is
    // shared because get() of a plain one cannot be called from a lambda that is not mutable.
    impl.worker.submit([&impl, call, arrived = body->get_future().share()] {
        auto raw = arrived.get();
        // Declared outside the guarded part, so that a call that fails after parsing still reports
        // the lines of its stream.
        std::optional<std::string> stream;
        const Outcome outcome = guarded([&] {
            if (!raw) return Outcome::error(raw.error());
            auto parsed = parse_call_body(*raw);
            if (!parsed) return Outcome::error(parsed.error());
            stream = parsed->stream;
            if (auto refused = undeclared_bytes(*parsed, call->command, impl.base64_arguments))
                return Outcome::error(*refused);
            auto answer = impl.dispatch ? impl.dispatch(*impl.app, call->command, parsed->args) : std::nullopt;
            return answer ? *answer : Outcome::error("Command " + call->command + " not found");
        });
        // WebKitGTK must be used from the main thread, so the answer is sent from there.
        impl.main_queue.post([&impl, call, outcome, stream] { reply(impl, *call, outcome, stream); });
    });
    BodyReader::start(call->request, [body](auto result) { body->set_value(std::move(result)); });
}

// Runs in the callback that delivers the body, not on the command thread, so a built-in command
// does not wait behind program commands.
void run_builtin(App::Impl& impl, std::shared_ptr<PendingCall> call)
{
    BodyReader::start(call->request, [&impl, call](std::expected<std::string, std::string> raw) {
        if (!raw) return reply(impl, *call, Outcome::error(raw.error()), std::nullopt);
        auto parsed = parse_call_body(*raw);
        if (!parsed) return reply(impl, *call, Outcome::error(parsed.error()), std::nullopt);
        if (auto refused = undeclared_bytes(*parsed, call->command, impl.base64_arguments))
            return reply(impl, *call, Outcome::error(*refused), parsed->stream);
        // Looked up again because the view may have gone while the body was being read; without an
        // entry the call is refused after all.
        const ViewEntry* entry = impl.view_entry(call->view);
        if (!entry) return reply(impl, *call, Outcome::error(refusal_text(call->command)), std::nullopt);
        // A successful open has already answered the request with the stream, so only a failure is
        // replied to here.
        if (call->command == "event.stream") {
            if (auto opened = impl.streams.open(call->request, call->view, call->origin); !opened)
                reply(impl, *call, Outcome::error(opened.error()), std::nullopt);
            return;
        }
        const ViewCaller caller{call->view, entry, call->origin};
        const Outcome outcome = guarded([&] {
            // An empty answer means that the name is not a view command; the context commands are
            // tried next.
            auto answer = run_view_command(impl, caller, call->command, parsed->args);
            if (!answer) answer = run_context_command(*impl.context, call->command, parsed->args);
            return answer ? *answer : Outcome::error("Command " + call->command + " not found");
        });
        reply(impl, *call, outcome, parsed->stream);
    });
}

} // namespace

void serve_call(WebKitURISchemeRequest* request, App::Impl& impl)
{
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const ViewEntry* entry = impl.view_entry(view);
    const std::string origin = origin_of(request);
    const auto command = command_from_path(webkit_uri_scheme_request_get_path(request));

    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // Comes before the policy, which needs a command to judge and whose refusal names it.
    if (!method || std::strcmp(method, "POST") != 0 || !command) {
        finish_call(request, origin, Outcome::error("malformed call: calls are POST requests to /<command>"), 0);
        return;
    }
    const Caller caller{entry ? std::string_view(entry->window_label) : std::string_view(), origin};
    // A view without an entry is refused without asking the policy, and with the same text.
    if (!entry || !admits(impl.context->policy, asset_origin, *command, caller)) {
        finish_call(request, origin, Outcome::error(refusal_text(*command)), 0);
        return;
    }
    auto call = std::make_shared<PendingCall>(request, view, origin, *command);
    if (is_builtin_command(*command))
        run_builtin(impl, std::move(call));
    else
        run_on_worker(impl, std::move(call));
}

} // namespace webshell
