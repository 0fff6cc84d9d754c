#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace kelva {

// Keeps the first answer of a lookup. Two first calls that overlap may both run
// the lookup; each stores and returns what its own lookup found.
class AvailabilityMemo {
public:
    explicit AvailabilityMemo(std::function<bool()> lookup) : lookup_(std::move(lookup)) {}

    bool answer();

private:
    std::function<bool()> lookup_;
    std::atomic<bool> computed_{false};
    std::atomic<bool> available_{false};
};

} // namespace kelva
