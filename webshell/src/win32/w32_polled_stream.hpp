#pragma once
// One listening frame's events for a web view whose responses must be whole
// when they are handed over: the page polls, and a poll is answered at once
// when lines are waiting, else held until one arrives. Lines are numbered
// from 1 and kept until a later poll acknowledges them, so none is lost
// between polls. UI thread only.
//
// On the wire (the page API's polled form): line 1 is the stream's id line
// {"stream": "<id>"}, the whole answer to event.stream; event.next
// {"stream", "after"} is answered with poll_answer(); a reply's stream_lines
// is last().

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace webshell {

class PolledStream {
public:
    // `lines` may be empty: nothing came in time, or a newer poll took over.
    using Completion = std::function<void(std::vector<std::string> lines, std::uint64_t last)>;

    explicit PolledStream(std::size_t bound = 10000) : bound_(bound) {}

    // False once the stream is closed: its frame stopped polling and more
    // than `bound` lines waited. A held poll is answered empty then.
    bool append(std::string line);

    // Acknowledges every line up to `after` and answers with the lines past it.
    void poll(std::uint64_t after, Completion done);

    // The held poll, if any, answered empty (the binding's timer).
    void expire();

    bool closed() const { return closed_; }
    std::uint64_t last() const { return first_kept_ + kept_.size() - 1; }

private:
    std::vector<std::string> lines_after(std::uint64_t after) const;

    std::size_t bound_;
    std::deque<std::string> kept_;
    std::uint64_t first_kept_ = 1; // the number of kept_.front()
    struct Held {
        std::uint64_t after;
        Completion done;
    };
    std::optional<Held> held_;
    bool closed_ = false;
};

// The body of an answer to event.next (application/x-ndjson): a header line
// {"last": <number of the last line>, "closed": <bool>}, then the lines,
// each ending in a newline.
std::string poll_answer(const std::vector<std::string>& lines, std::uint64_t last, bool closed);

} // namespace webshell
