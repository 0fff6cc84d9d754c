#pragma once
// Delivers events to pages. Each listening frame holds one streamed response
// (one JSON line per event); `webkit_web_view_evaluate_javascript` would reach
// only the main frame. Bounded: one stream per frame, a few dozen per view, and
// a stream whose reader falls too far behind is closed (the page API opens a
// new one; the events in between are lost).

#include "webshell/outcome.hpp"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {

// Unsent bytes a stream may hold before it is closed.
inline constexpr std::size_t max_stream_backlog = 1024 * 1024;
// Streams of one view; past it, the view's oldest stream is closed.
inline constexpr std::size_t max_streams_per_view = 32;

class EventStreams {
public:
    EventStreams() = default;
    EventStreams(const EventStreams&) = delete;
    EventStreams& operator=(const EventStreams&) = delete;
    ~EventStreams();

    // Answers `request` with a new stream owned by (view, origin); returns its id,
    // or the system's reason when the stream cannot be made. `frame` is the
    // page API's name for its frame: a frame's new stream replaces its old one.
    std::expected<std::string, std::string> open(WebKitURISchemeRequest* request, WebKitWebView* view,
                                                  const std::string& origin, const std::string& frame);

    // Subscribes the stream `stream_id` of the same (view, origin) to `event`.
    std::expected<std::uint64_t, std::string> listen(std::string_view stream_id, WebKitWebView* view,
                                                     const std::string& origin, const std::string& event);

    // Removes a listener of (view, origin); false when there is none such.
    bool unlisten(std::uint64_t id, WebKitWebView* view, const std::string& origin);

    void emit(std::string_view event, const Json& payload);

    // Lines written so far to the stream, when it belongs to (view, origin); else 0.
    std::uint64_t lines(std::string_view stream_id, WebKitWebView* view, const std::string& origin) const;

    void forget_view(WebKitWebView* view);

private:
    struct Stream {
        EventStreams* owner;
        std::string id;
        WebKitWebView* view;
        std::string origin;
        std::string frame;
        std::uint64_t serial; // opening order
        int fd;
        std::string pending;
        std::uint64_t lines = 0;
        guint out_watch = 0;
        guint hup_watch = 0;
        bool closing = false; // to be closed once the current caller returns
    };
    struct Listener {
        std::string stream;
        std::string event;
    };

    const Stream* owned_stream(std::string_view id, WebKitWebView* view, const std::string& origin) const;
    void write_line(Stream& stream, const Json& line);
    void flush(Stream& stream);
    void close_later(const std::string& id);
    void make_room(WebKitWebView* view, const std::string& origin, const std::string& frame);
    void close(const std::string& id);
    static gboolean on_writable(int fd, GIOCondition condition, void* data);
    static gboolean on_hangup(int fd, GIOCondition condition, void* data);

    std::map<std::string, std::unique_ptr<Stream>, std::less<>> streams_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t next_listener_ = 1;
    std::uint64_t next_serial_ = 1;
};

} // namespace webshell
