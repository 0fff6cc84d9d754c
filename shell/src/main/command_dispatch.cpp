#include "main/command_dispatch.hpp"

#include "main/command_table.hpp"

#include "speech/speech_commands.hpp"
#include "update/download_slot.hpp"
#include "update/update_commands.hpp"

#include "webshell/arguments.hpp"

#include <array>
#include <memory>

namespace kelva {
namespace {

using webshell::Json;
using webshell::Outcome;

Outcome speak(webshell::AppHandle&, const Json& args)
{
    constexpr std::string_view name = "tts_speak";
    auto text = webshell::take_string(args, name, "text");
    if (!text) return Outcome::error(text.error());
    auto lang = webshell::take_optional_string(args, name, "lang");
    if (!lang) return Outcome::error(lang.error());
    auto rate = webshell::take_optional_float(args, name, "rate");
    if (!rate) return Outcome::error(rate.error());
    return tts_speak(*text, *lang, rate->value_or(1.0f));
}

// The slot is registered before the first page loads; its absence is a fault of ours.
std::shared_ptr<DownloadSlot> slot_of(webshell::AppHandle& app) { return app.state().get<DownloadSlot>(); }
Outcome no_slot() { return Outcome::error("the download slot is not registered"); }

Outcome begin(webshell::AppHandle& app, const Json& args)
{
    constexpr std::string_view name = "kelva_update_begin";
    auto slot = slot_of(app);
    if (!slot) return no_slot();
    auto filename = webshell::take_string(args, name, "filename");
    if (!filename) return Outcome::error(filename.error());
    auto total = webshell::take_optional_u64(args, name, "total");
    if (!total) return Outcome::error(total.error());
    return kelva_update_begin(*slot, *filename, total->value_or(0));
}

Outcome chunk(webshell::AppHandle& app, const Json& args)
{
    auto slot = slot_of(app);
    if (!slot) return no_slot();
    // A piece the page could decode itself comes as bytes.
    if (const auto found = args.find("data"); found != args.end() && found->is_binary()) {
        const auto& bytes = found->get_binary();
        return kelva_update_chunk_bytes(app, *slot, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    auto data = webshell::take_string(args, "kelva_update_chunk", "data");
    if (!data) return Outcome::error(data.error());
    return kelva_update_chunk(app, *slot, *data);
}

Outcome install(webshell::AppHandle& app, const Json&)
{
    auto slot = slot_of(app);
    if (!slot) return no_slot();
    return kelva_update_install(app, *slot);
}

Outcome available(webshell::AppHandle&, const Json&) { return Outcome::result(tts_available()); }
Outcome stop(webshell::AppHandle&, const Json&) { return tts_stop(); }

using Type = ArgumentType;
constexpr std::array<PageArgument, 3> speak_arguments{{
    {"text", Type::string, true},
    {"lang", Type::string, false},
    {"rate", Type::number, false},
}};
constexpr std::array<PageArgument, 2> begin_arguments{{
    {"filename", Type::string, true},
    {"total", Type::whole_number, false},
}};
constexpr std::array<PageArgument, 1> chunk_arguments{{{"data", Type::string, true, true}}};

constexpr std::array<Command, 6> commands{{
    {"tts_available", {}, available},
    {"tts_speak", speak_arguments, speak},
    {"tts_stop", {}, stop},
    {"kelva_update_begin", begin_arguments, begin},
    {"kelva_update_chunk", chunk_arguments, chunk},
    {"kelva_update_install", {}, install},
}};

} // namespace

std::span<const Command> command_table() { return commands; }

webshell::Base64Arguments base64_arguments()
{
    webshell::Base64Arguments declared;
    for (const Command& command : commands)
        for (const PageArgument& argument : command.arguments)
            if (argument.base64) declared[std::string(command.name)].insert(std::string(argument.key));
    return declared;
}

std::optional<Outcome> dispatch_command(webshell::AppHandle& app, std::string_view name, const Json& args)
{
    // Length first, then the bytes: no folding, trimming or prefixes.
    for (const Command& command : commands)
        if (command.name.size() == name.size() && command.name == name) return command.run(app, args);
    return std::nullopt;
}

} // namespace kelva
