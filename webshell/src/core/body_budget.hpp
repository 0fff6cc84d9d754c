#pragma once
// Bytes of call bodies held at once, from a call's first read until the call
// is done with its body. Past the limit a body waits to grow, except the oldest
// one held: calls are served in arrival order, so it is the one the others
// wait for, and it always finishes. What is held stays below the limit plus
// one largest body.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace webshell {

class BodyBudget {
public:
    using Ticket = std::uint64_t;

    explicit BodyBudget(std::size_t limit) : limit_(limit) {}

    // A new body, younger than every other one.
    Ticket enter();
    // Whether the body may hold `bytes` more now; if not, try again after a release.
    bool try_grow(Ticket ticket, std::size_t bytes);
    // The body is done: everything it held is free again.
    void leave(Ticket ticket);

    std::size_t held() const;

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<Ticket, std::size_t> bodies_; // held bytes by ticket, oldest first
    std::size_t held_ = 0;
    Ticket next_ = 1;
};

} // namespace webshell
