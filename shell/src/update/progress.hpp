#pragma once
// The progress event that follows every stored installer piece.

#include "webshell/outcome.hpp"

#include <cstdint>
#include <string_view>

namespace kelva {

inline constexpr std::string_view update_progress_event = "kelva://update-progress";

// Whole percent, halves away from zero, at most 100; -1 when `total` is 0.
int progress_percent(std::uint64_t received, std::uint64_t total);

// {"received", "total", "percent"}, in that order.
webshell::Json progress_payload(std::uint64_t received, std::uint64_t total);

} // namespace kelva
