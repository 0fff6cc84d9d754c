#pragma once
// The progress event that follows every stored installer piece.

#include "webshell/outcome.hpp"

#include <cstdint>
#include <string_view>

namespace kelva {

// The program's own events are named under this prefix; pages may not emit such names.
inline constexpr std::string_view native_event_prefix = "kelva://";
inline constexpr std::string_view update_progress_event = "kelva://update-progress";
static_assert(update_progress_event.starts_with(native_event_prefix));

// Whole percent, halves away from zero, at most 100; -1 when `total` is 0.
int progress_percent(std::uint64_t received, std::uint64_t total);

// {"received", "total", "percent"}, in that order.
webshell::Json progress_payload(std::uint64_t received, std::uint64_t total);

} // namespace kelva
