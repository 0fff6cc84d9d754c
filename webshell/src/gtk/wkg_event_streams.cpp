/*
 * Sends events to pages as lines of JSON over responses that stay open. open() makes a socket
 * pair, hands one end to the engine as the response body and keeps the other; listen() ties a
 * listener to a stream, and emit() writes one line to each stream listening for the event. Lines
 * wait in the stream's backlog until flush() has sent them, resumed by on_writable() after the
 * socket was full. A stream ends when its reader hangs up, falls too far behind, is replaced or
 * loses its view. Nothing here is locked, so calls belong on the main loop's thread.
 */
#include "gtk/wkg_event_streams.hpp"

#include "core/callback_guard.hpp"
#include "glib/glib_owned.hpp"
#include "gtk/wkg_reply.hpp"

#include "webshell/errno_text.hpp"

#include <gio/gunixinputstream.h>
#include <glib-unix.h>

#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace webshell {

namespace {

// Names the stream by id instead of pointing to it, so that a callback that runs after the stream
// closed finds nothing.
struct WatchData {
    EventStreams* owner;
    std::string id;
};

} // namespace

EventStreams::~EventStreams()
{
    // Copied first, since close() erases from the map being walked.
    std::vector<std::string> ids;
    for (const auto& [id, stream] : streams_) ids.push_back(id);
    for (const auto& id : ids) close(id);
}

// Closes what a new stream displaces: any with the same view, origin and frame, and, if the view
// would still exceed its limit, its oldest other one. With a limit of 4 and 4 others, 4 + 1 > 4
// closes the one with the lowest serial. One is enough, as each open adds one.
void EventStreams::make_room(WebKitWebView* view, const std::string& origin, const std::string& frame)
{
    std::vector<std::string> replaced;
    const Stream* oldest = nullptr;
    std::size_t of_view = 0;
    for (const auto& [id, stream] : streams_) {
        if (stream->view != view) continue;
        if (stream->origin == origin && stream->frame == frame) {
            replaced.push_back(id);
            continue;
        }
        ++of_view;
        if (!oldest || stream->serial < oldest->serial) oldest = stream.get();
    }
    if (oldest && of_view + 1 > max_streams_per_view) replaced.push_back(oldest->id);
    for (const auto& id : replaced) close(id);
}

std::expected<std::string, std::string> EventStreams::open(WebKitURISchemeRequest* request, WebKitWebView* view,
                                                           const std::string& origin, const std::string& frame)
{
    make_room(view, origin, frame);
    // A socket rather than a pipe: writes to a gone reader fail with EPIPE
    // (MSG_NOSIGNAL) instead of raising SIGPIPE.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::unexpected(errno_text(errno));
    // Only our end: a full socket must make send() return instead of stopping the main loop.
    g_unix_set_fd_nonblocking(fds[1], TRUE, nullptr);

    auto stream = std::make_unique<Stream>();
    stream->owner = this;
    std::unique_ptr<char, decltype(&g_free)> id_text(g_uuid_string_random(), g_free);
    stream->id = id_text.get();
    stream->view = view;
    stream->origin = origin;
    stream->frame = frame;
    stream->serial = next_serial_++;
    stream->fd = fds[1];
    const std::string id = stream->id;

    // TRUE gives the descriptor to the input stream, which closes it; only fds[1] stays ours.
    const auto input = glib::Owned<GInputStream>::adopt(g_unix_input_stream_new(fds[0], TRUE));
    const auto response = glib::Owned<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(input.get(), -1));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "application/x-ndjson");
    webkit_uri_scheme_response_set_http_headers(response.get(), reply_headers(origin, "application/x-ndjson"));

    auto* hup = new WatchData{this, id};
    stream->hup_watch = g_unix_fd_add_full(G_PRIORITY_DEFAULT, stream->fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR),
                                           &EventStreams::on_hangup, hup, &glib::delete_owned<WatchData>);
    // In the map before the first write, because close_later() finds a stream by its id.
    Stream& placed = *streams_.emplace(id, std::move(stream)).first->second;
    // The first line goes out at once so that the page's fetch resolves.
    write_line(placed, Json{{"stream", id}});
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return id;
}

// An id alone is not enough: a stream of another view or origin looks to the caller like one that
// does not exist.
const EventStreams::Stream* EventStreams::owned_stream(std::string_view id, WebKitWebView* view,
                                                       const std::string& origin) const
{
    auto found = streams_.find(id);
    if (found == streams_.end()) return nullptr;
    const Stream& stream = *found->second;
    return stream.view == view && stream.origin == origin ? &stream : nullptr;
}

std::expected<std::uint64_t, std::string> EventStreams::listen(std::string_view stream_id, WebKitWebView* view,
                                                               const std::string& origin, const std::string& event)
{
    if (!owned_stream(stream_id, view, origin)) return std::unexpected("unknown event stream");
    const std::uint64_t id = next_listener_++;
    listeners_.emplace(id, Listener{std::string(stream_id), event});
    return id;
}

bool EventStreams::unlisten(std::uint64_t id, WebKitWebView* view, const std::string& origin)
{
    auto found = listeners_.find(id);
    if (found == listeners_.end() || !owned_stream(found->second.stream, view, origin)) return false;
    listeners_.erase(found);
    return true;
}

void EventStreams::emit(std::string_view event, const Json& payload)
{
    // One line per stream, however many listeners it has. With listeners 3 and 5 on one stream and
    // 7 on another, the first is sent the ids [3,5] and the second [7].
    std::map<std::string, Json> per_stream;
    for (const auto& [id, listener] : listeners_) {
        if (listener.event != event) continue;
        auto& ids = per_stream[listener.stream];
        if (ids.is_null()) ids = Json::array();
        ids.push_back(id);
    }
    for (auto& [stream_id, ids] : per_stream) {
        auto found = streams_.find(stream_id);
        if (found == streams_.end()) continue;
        write_line(*found->second, Json{{"event", event}, {"listeners", ids}, {"payload", payload}});
    }
}

// Counts the lines queued so far, sent or still waiting, the opening one included: after two
// events it is 3.
std::uint64_t EventStreams::lines(std::string_view stream_id, WebKitWebView* view, const std::string& origin) const
{
    const Stream* stream = owned_stream(stream_id, view, origin);
    return stream ? stream->lines : 0;
}

// Must run before the view is freed: streams know their view by address, which a later view could
// get.
void EventStreams::forget_view(WebKitWebView* view)
{
    std::vector<std::string> ids;
    for (const auto& [id, stream] : streams_)
        if (stream->view == view) ids.push_back(id);
    for (const auto& id : ids) close(id);
}

void EventStreams::write_line(Stream& stream, const Json& line)
{
    if (stream.closing) return;
    // Compact output escapes line breaks inside strings, so the one added below marks the end.
    // Invalid UTF-8 is replaced, where the default handler would throw.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (stream.pending.size() + text.size() + 1 > max_stream_backlog) {
        // A reader this far behind would make us hold events without end.
        close_later(stream.id);
        return;
    }
    stream.pending += text;
    stream.pending += '\n';
    ++stream.lines;
    flush(stream);
}

void EventStreams::flush(Stream& stream)
{
    while (!stream.pending.empty()) {
        const ssize_t sent = send(stream.fd, stream.pending.data(), stream.pending.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            stream.pending.erase(0, static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // One watch is enough: when it fires, flush() carries on with all that has gathered
            // since.
            if (!stream.out_watch) {
                auto* data = new WatchData{this, stream.id};
                stream.out_watch = g_unix_fd_add_full(G_PRIORITY_DEFAULT, stream.fd, G_IO_OUT, &EventStreams::on_writable,
                                                      data, &glib::delete_owned<WatchData>);
            }
            return;
        }
        // The frame is gone: its listeners go with it.
        close_later(stream.id);
        return;
    }
}

// Once the caller has returned: emit() may be walking the listeners.
void EventStreams::close_later(const std::string& id)
{
    auto found = streams_.find(id);
    if (found == streams_.end() || found->second->closing) return;
    // From here on write_line() drops new lines, and a second call returns above.
    found->second->closing = true;
    found->second->pending.clear();
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        auto* watch = static_cast<WatchData*>(data);
        guard_callback("event stream closing", [watch] { watch->owner->close(watch->id); });
        return G_SOURCE_REMOVE;
    }, new WatchData{this, id}, &glib::delete_owned<WatchData>);
}

gboolean EventStreams::on_writable(int, GIOCondition, void* data)
{
    auto* watch = static_cast<WatchData*>(data);
    guard_callback("event stream writable", [watch] {
        auto found = watch->owner->streams_.find(watch->id);
        if (found == watch->owner->streams_.end()) return;
        Stream& stream = *found->second;
        stream.out_watch = 0; // flush() adds a new watch if it must wait again
        watch->owner->flush(stream);
    });
    return G_SOURCE_REMOVE;
}

gboolean EventStreams::on_hangup(int, GIOCondition, void* data)
{
    auto* watch = static_cast<WatchData*>(data);
    guard_callback("event stream hang-up", [watch] {
        auto found = watch->owner->streams_.find(watch->id);
        // This source ends by its return value; with the id cleared, close() does not remove it as
        // well.
        if (found != watch->owner->streams_.end()) found->second->hup_watch = 0;
        watch->owner->close(watch->id);
    });
    return G_SOURCE_REMOVE;
}

void EventStreams::close(const std::string& id)
{
    auto found = streams_.find(id);
    if (found == streams_.end()) return;
    Stream& stream = *found->second;
    // The watches go before the descriptor is closed: its number can be reused at once, and they
    // would then poll some other file.
    if (stream.out_watch) g_source_remove(stream.out_watch);
    if (stream.hup_watch) g_source_remove(stream.hup_watch);
    ::close(stream.fd);
    for (auto it = listeners_.begin(); it != listeners_.end();)
        it = it->second.stream == id ? listeners_.erase(it) : std::next(it);
    // Last, because `stream` refers into this entry.
    streams_.erase(found);
}

} // namespace webshell
