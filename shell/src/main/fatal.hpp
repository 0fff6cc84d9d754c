#pragma once

#include <string_view>

namespace kelva {

// Writes "message[: cause]" to standard error and ends the process at once,
// abnormally, with no clean-up.
[[noreturn]] void fatal(std::string_view message, std::string_view cause = {});

} // namespace kelva
