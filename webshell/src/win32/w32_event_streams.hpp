#pragma once
// The event streams of a backend whose responses must be whole: one polled
// stream per listening frame, owned by (window, origin) and named by a
// random id; listeners subscribe a stream to an event. Bounded as on Linux:
// a frame's new stream replaces its old one, and past a window's limit its
// oldest stream is closed. UI thread only.

#include "win32/w32_polled_stream.hpp"

#include "webshell/outcome.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace webshell {

struct StreamOwner {
    std::string window;
    std::string origin;
};

class PolledStreams {
public:
    static constexpr std::size_t max_per_window = 32;

    // A new stream for `frame` of `owner`, its id line already line 1.
    std::string open(const StreamOwner& owner, const std::string& frame);

    // The stream `id` when it belongs to `owner`, else nullptr.
    PolledStream* find(std::string_view id, const StreamOwner& owner);

    std::expected<std::uint64_t, std::string> listen(std::string_view id, const StreamOwner& owner, std::string event);
    bool unlisten(std::uint64_t listener, const StreamOwner& owner);

    // One line {"event", "listeners", "payload"} to each stream with listeners of `event`.
    void emit(std::string_view event, const Json& payload);

    // Lines the stream has had, when it belongs to `owner`; else 0.
    std::uint64_t lines(std::string_view id, const StreamOwner& owner);

    void forget_window(const std::string& window);

private:
    struct Stream {
        StreamOwner owner;
        std::string frame;
        std::uint64_t serial;
        std::unique_ptr<PolledStream> lines;
    };
    struct Listener {
        std::string stream;
        std::string event;
    };

    std::map<std::string, Stream, std::less<>> streams_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t next_serial_ = 1;
    std::uint64_t next_listener_ = 1;

    void close(const std::string& id);
};

} // namespace webshell
