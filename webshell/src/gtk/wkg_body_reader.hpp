#pragma once
// Reads call bodies without blocking the loop, within a budget of the bytes
// that bodies hold at once; a body past the budget waits, it is not dropped.

#include "core/body_budget.hpp"
#include "core/main_queue.hpp"

#include <gio/gio.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace webshell {

class BodyReader;

class BodyReads {
public:
    // The body, or the page's text for why it could not be read.
    using Body = std::expected<std::string, std::string>;
    using Done = std::function<void(Body)>;

    BodyReads(MainQueue& queue, std::size_t limit) : budget_(limit), queue_(queue) {}
    BodyReads(const BodyReads&) = delete;
    BodyReads& operator=(const BodyReads&) = delete;

    // A place in the budget for one call, in arrival order.
    BodyBudget::Ticket enter() { return budget_.enter(); }
    // Reads `body` (a reference is taken; nullptr is an empty body) for the call
    // holding `ticket`; `done` runs once, on the loop thread. Loop thread only.
    void read(GInputStream* body, BodyBudget::Ticket ticket, Done done);
    // The call is done with its body; a body that waits for room goes on. Any thread.
    void leave(BodyBudget::Ticket ticket);

    std::size_t held() const { return budget_.held(); }

private:
    friend class BodyReader;
    void resume_waiting();

    BodyBudget budget_;
    MainQueue& queue_;
    std::vector<BodyReader*> waiting_; // loop thread only
};

} // namespace webshell
