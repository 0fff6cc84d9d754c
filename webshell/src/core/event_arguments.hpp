#pragma once
// The arguments of the event.* commands, read the same way by every backend.

#include "webshell/arguments.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace webshell {

// The "event" argument: 1 to 256 ASCII letters, digits or -_.:/ ("app://progress").
Taken<std::string> take_event_name(const Json& args, std::string_view command);

// A required whole-number id under `key`.
Taken<std::uint64_t> take_id(const Json& args, std::string_view command, std::string_view key);

} // namespace webshell
