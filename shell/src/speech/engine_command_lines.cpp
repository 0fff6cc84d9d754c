/*
 * Builds the argument lists for finding, silencing and starting the speech engine; nothing is run
 * here.
 */
#include "speech/engine_command_lines.hpp"

#include "speech/speech_language.hpp"
#include "speech/speech_rate.hpp"

namespace kelva {

ChildSpec engine_lookup_command() { return {{"which", tts_engine_program}, ChildOutput::null_device}; }

ChildSpec engine_cancel_command() { return {{tts_engine_program, "-C"}, ChildOutput::inherit}; }

ChildSpec engine_speak_command(const std::string& text, const std::optional<std::string>& lang, float rate)
{
    ChildSpec spec{{tts_engine_program, "-r", engine_rate_argument(rate)}, ChildOutput::null_device};
    // "fa-IR" adds "-l" and "fa"; without a language no "-l" is passed, and the choice stays with
    // the engine.
    if (lang) {
        spec.argv.emplace_back("-l");
        spec.argv.emplace_back(primary_language(*lang));
    }
    spec.argv.emplace_back("--");
    spec.argv.push_back(text);
    return spec;
}

} // namespace kelva
