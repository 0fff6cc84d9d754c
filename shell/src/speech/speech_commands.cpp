/*
 * Runs the page's speech requests through child processes. Speaking looks the engine up, cuts the
 * text, silences what is being said and starts a detached engine. Only the availability answer is
 * kept between calls.
 */
#include "speech/speech_commands.hpp"

#include "speech/availability_memo.hpp"
#include "speech/engine_command_lines.hpp"
#include "speech/speech_text.hpp"

namespace kelva {
namespace {

constexpr std::size_t text_limit = 400;

void cancel_speech()
{
    // A cancel that fails changes nothing for the caller.
    (void)run_and_wait(engine_cancel_command());
}

} // namespace

std::optional<std::string> find_tts_engine()
{
    if (run_and_wait(engine_lookup_command()) == 0) return std::string(tts_engine_program);
    return std::nullopt;
}

bool tts_available()
{
    // The static is built once, on the first call, even when threads race to it.
    static AvailabilityMemo memo([] { return find_tts_engine().has_value(); });
    return memo.answer();
}

webshell::Outcome tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate)
{
    if (!find_tts_engine()) return webshell::Outcome::error("no tts backend");
    // The cut comes before the blank test: 400 spaces followed by words count as blank, and
    // current speech goes on.
    const std::string kept(first_scalar_values(text, text_limit));
    if (is_white_space_only(kept)) return webshell::Outcome::result(nullptr);
    cancel_speech();
    if (auto failure = start_detached(engine_speak_command(kept, lang, rate))) return webshell::Outcome::error(*failure);
    return webshell::Outcome::result(nullptr);
}

webshell::Outcome tts_stop()
{
    if (find_tts_engine()) cancel_speech();
    return webshell::Outcome::result(nullptr);
}

} // namespace kelva
