#pragma once
// The outside programs that the speech commands run, with their argument lists.

#include "os/child_process.hpp"

#include <optional>
#include <string>

namespace kelva {

inline constexpr const char* tts_engine_program = "spd-say";

// "which spd-say": only its exit code counts.
ChildSpec engine_lookup_command();

// Cancels all speech of the engine.
ChildSpec engine_cancel_command();

// Speaks text as given; "--" keeps a text that starts with "-" from being read as an option.
ChildSpec engine_speak_command(const std::string& text, const std::optional<std::string>& lang, float rate);

} // namespace kelva
