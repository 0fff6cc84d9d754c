#pragma once
// Delivers events to pages. Each listening frame holds one streamed response
// (one JSON line per event); `webkit_web_view_evaluate_javascript` would reach
// only the main frame.

#include "webshell/outcome.hpp"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {

class EventStreams {
public:
    EventStreams() = default;
    EventStreams(const EventStreams&) = delete;
    EventStreams& operator=(const EventStreams&) = delete;
    ~EventStreams();

    // Answers `request` with a new stream owned by (view, origin); returns its id,
    // or the system's reason when the stream cannot be made.
    std::expected<std::string, std::string> open(WebKitURISchemeRequest* request, WebKitWebView* view,
                                                  const std::string& origin);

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
        int fd;
        std::string pending;
        std::uint64_t lines = 0;
        guint out_watch = 0;
        guint hup_watch = 0;
    };
    struct Listener {
        std::string stream;
        std::string event;
    };

    const Stream* owned_stream(std::string_view id, WebKitWebView* view, const std::string& origin) const;
    void write_line(Stream& stream, const Json& line);
    void flush(Stream& stream);
    void close(const std::string& id);
    static gboolean on_writable(int fd, GIOCondition condition, void* data);
    static gboolean on_hangup(int fd, GIOCondition condition, void* data);

    std::map<std::string, std::unique_ptr<Stream>, std::less<>> streams_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t next_listener_ = 1;
};

} // namespace webshell
