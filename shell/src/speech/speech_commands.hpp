#pragma once
// The page's speech commands, driving the system's speech engine as an outside program.

#include "webshell/outcome.hpp"

#include <optional>
#include <string>

namespace kelva {

// "spd-say" when the engine is on the program search path; asks anew at each call.
std::optional<std::string> find_tts_engine();

// Whether an engine was found by the first call of the process; never asked again.
bool tts_available();

// Silences the engine, then starts it on the first 400 characters of text without waiting.
webshell::Outcome tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate);

// Silences the engine if there is one; always answers null.
webshell::Outcome tts_stop();

} // namespace kelva
