/*
 * Keeps the event streams that pages read by polling, and the listeners attached to them. Opening
 * a stream yields an id; listening ties an event name to it, and an emitted event is appended as
 * one line to each stream with a matching listener. Lookups by id also compare window and origin,
 * so an id alone gives no access. Closing a stream drops its listeners with it.
 */
#include "win32/w32_event_streams.hpp"

#include <random>
#include <vector>

namespace webshell {
namespace {

std::string random_id()
{
    std::random_device source;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    // Four words of eight hex digits make 32 characters, each word written lowest digit first.
    for (int i = 0; i < 4; ++i)
        for (unsigned word = source(), n = 0; n < 8; ++n, word >>= 4) id += hex[word & 15];
    return id;
}

bool same(const StreamOwner& a, const StreamOwner& b) { return a.window == b.window && a.origin == b.origin; }

// Compact output escapes line breaks, so a value stays on one line; invalid UTF-8 is replaced
// instead of throwing.
std::string line_of(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

std::string PolledStreams::open(const StreamOwner& owner, const std::string& frame)
{
    // Ids are collected first because close erases from the map being walked.
    std::vector<std::string> replaced;
    const Stream* oldest = nullptr;
    std::string oldest_id;
    std::size_t of_window = 0;
    for (const auto& [id, stream] : streams_) {
        if (same(stream.owner, owner) && stream.frame == frame) replaced.push_back(id);
        if (stream.owner.window != owner.window) continue;
        ++of_window;
        if (!oldest || stream.serial < oldest->serial) {
            oldest = &stream;
            oldest_id = id;
        }
    }
    for (const auto& id : replaced) close(id);
    // A replaced stream has already freed a place. Otherwise a window at its limit loses its
    // oldest stream, the one with the lowest serial.
    if (replaced.empty() && of_window >= max_per_window) close(oldest_id);

    std::string id = random_id();
    auto lines = std::make_unique<PolledStream>();
    // The first line tells the page its stream's id.
    lines->append(line_of(Json{{"stream", id}}));
    streams_.emplace(id, Stream{owner, frame, next_serial_++, std::move(lines)});
    return id;
}

PolledStream* PolledStreams::find(std::string_view id, const StreamOwner& owner)
{
    const auto found = streams_.find(id);
    if (found == streams_.end() || !same(found->second.owner, owner)) return nullptr;
    return found->second.lines.get();
}

std::expected<std::uint64_t, std::string> PolledStreams::listen(std::string_view id, const StreamOwner& owner,
                                                                std::string event)
{
    if (!find(id, owner)) return std::unexpected("unknown event stream");
    const std::uint64_t listener = next_listener_++;
    listeners_.emplace(listener, Listener{std::string(id), std::move(event)});
    return listener;
}

bool PolledStreams::unlisten(std::uint64_t listener, const StreamOwner& owner)
{
    const auto found = listeners_.find(listener);
    if (found == listeners_.end() || !find(found->second.stream, owner)) return false;
    listeners_.erase(found);
    return true;
}

void PolledStreams::emit(std::string_view event, const Json& payload)
{
    // Grouped by stream, so one with listeners 4 and 7 for the event gets a single line naming
    // both.
    std::map<std::string, Json> ids_by_stream;
    for (const auto& [listener, each] : listeners_)
        if (each.event == event) ids_by_stream[each.stream].push_back(listener);
    std::vector<std::string> overrun;
    for (auto& [stream_id, ids] : ids_by_stream) {
        const auto found = streams_.find(stream_id);
        if (found == streams_.end()) continue;
        const Json line{{"event", event}, {"listeners", ids}, {"payload", payload}};
        // A stream that refuses the line is closed after the loop, so its reader cannot miss an
        // event unnoticed.
        if (!found->second.lines->append(line_of(line))) overrun.push_back(stream_id);
    }
    for (const auto& id : overrun) close(id);
}

std::uint64_t PolledStreams::lines(std::string_view id, const StreamOwner& owner)
{
    PolledStream* stream = find(id, owner);
    // An unknown stream and another owner's both give 0.
    return stream ? stream->last() : 0;
}

void PolledStreams::forget_window(const std::string& window)
{
    std::vector<std::string> gone;
    for (const auto& [id, stream] : streams_)
        if (stream.owner.window == window) gone.push_back(id);
    for (const auto& id : gone) close(id);
}

void PolledStreams::close(const std::string& id)
{
    const auto found = streams_.find(id);
    if (found == streams_.end()) return;
    // Expired before it is destroyed, while the lines object still exists.
    found->second.lines->expire();
    for (auto listener = listeners_.begin(); listener != listeners_.end();)
        listener = listener->second.stream == id ? listeners_.erase(listener) : std::next(listener);
    streams_.erase(found);
}

} // namespace webshell
