#include "speech/availability_memo.hpp"

namespace kelva {

bool AvailabilityMemo::answer()
{
    if (computed_.load(std::memory_order_acquire)) return available_.load(std::memory_order_relaxed);
    const bool found = lookup_();
    // The answer is stored before the mark, so whoever sees the mark sees an answer.
    available_.store(found, std::memory_order_relaxed);
    computed_.store(true, std::memory_order_release);
    return found;
}

} // namespace kelva
