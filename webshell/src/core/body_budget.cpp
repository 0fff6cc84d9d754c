/*
 * Keeps the total equal to the sum of the per-ticket amounts under one mutex; a body calls enter,
 * then try_grow as it reads, then leave.
 */
#include "core/body_budget.hpp"

namespace webshell {

BodyBudget::Ticket BodyBudget::enter()
{
    std::lock_guard lock(mutex_);
    const Ticket ticket = next_++;
    bodies_.emplace(ticket, 0);
    return ticket;
}

bool BodyBudget::try_grow(Ticket ticket, std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    auto found = bodies_.find(ticket);
    if (found == bodies_.end()) return false;
    // Tickets only rise, so begin() is the oldest body, which the limit does not stop.
    if (found != bodies_.begin() && held_ + bytes > limit_) return false;
    found->second += bytes;
    held_ += bytes;
    return true;
}

void BodyBudget::leave(Ticket ticket)
{
    std::lock_guard lock(mutex_);
    auto found = bodies_.find(ticket);
    if (found == bodies_.end()) return;
    held_ -= found->second;
    bodies_.erase(found);
}

std::size_t BodyBudget::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

} // namespace webshell
