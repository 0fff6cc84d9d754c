// Sequences of page calls through the command dispatch, with arbitrary JSON
// arguments, against a model of what each call may change. An argument error
// names the first bad key and runs no body: the download slot, the files of the
// update directory and the events are as before. No call leaves a descriptor
// open, and no installer is ever started: a download that would pass the
// hand-off checks gets one byte more by hand first.
//
// The update directory lives in a private TMPDIR, and PATH holds only an empty
// directory, so the speech commands never reach a real engine.

#include "main/command_dispatch.hpp"
#include "update/base64.hpp"
#include "update/download_slot.hpp"
#include "update/installer_name.hpp"

#include "support/fake_app_handle.hpp"
#include "support/scratch.hpp"
#include "property.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using webshell::Json;
using webshell::Outcome;

// Member order matters: the directories are declared first because the two variables are set from
// their paths, and destruction in reverse order ends the variables before the directories go.
struct Environment {
    support::TempDirectory tmp;
    support::TempDirectory empty_bin;
    support::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    support::ScopedEnv path{"PATH", empty_bin.path().string()};
    fs::path update_dir() const { return tmp.path() / "kelva-update"; }
};

// Made on first use and removed at exit, with everything the calls left behind.
Environment& environment()
{
    static Environment made;
    return made;
}

// The kinds differ in what they do with an absent key or a JSON null, and a whole number must also
// be unsigned; fits holds the exact rules.
enum class Kind { required_string, optional_string, optional_number, optional_whole };

struct Parameter {
    std::string_view key;
    Kind kind;
};

// uses_slot marks the commands that must fail when no download slot is registered. The order of
// the parameters is part of the model, since the first one that does not fit is the one the error
// has to name.
struct Command {
    std::string_view name;
    bool uses_slot;
    std::vector<Parameter> parameters;
};

const std::array<Command, 6> known_commands{{
    {"tts_available", false, {}},
    {"tts_speak",
     false,
     {{"text", Kind::required_string}, {"lang", Kind::optional_string}, {"rate", Kind::optional_number}}},
    {"tts_stop", false, {}},
    {"kelva_update_begin", true, {{"filename", Kind::required_string}, {"total", Kind::optional_whole}}},
    {"kelva_update_chunk", true, {{"data", Kind::required_string}}},
    {"kelva_update_install", true, {}},
}};

// Each differs from a served name by case, a trailing character, a missing or an added letter, or
// is empty, so the dispatch has to compare names whole.
constexpr std::array<std::string_view, 6> near_misses{"TTS_STOP", "tts_speak ", "kelva_update_begi",
                                                      "kelva_update_chunks", "", "tts_available\n"};

// A null pointer stands for a missing key. A JSON null counts as absent for the optional kinds but
// is a bad required string. For optional_whole, 5 fits while -1 and 5.0 do not, because the parser
// stores those as signed and floating-point numbers.
bool fits(Kind kind, const Json* value)
{
    const bool absent = value == nullptr || value->is_null();
    switch (kind) {
    case Kind::required_string: return value != nullptr && value->is_string();
    case Kind::optional_string: return absent || value->is_string();
    case Kind::optional_number: return absent || value->is_number();
    case Kind::optional_whole: return absent || value->is_number_unsigned();
    }
    return false;
}

// The pointer refers into args, so it is valid only while args lives unchanged.
const Json* lookup(const Json& args, std::string_view key)
{
    const auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

std::optional<Parameter> first_bad_parameter(const Command& command, const Json& args)
{
    for (const Parameter& parameter : command.parameters)
        if (!fits(parameter.kind, lookup(args, parameter.key))) return parameter;
    return std::nullopt;
}

// What a call may change, taken before and after it: the record, the name and content of each file
// in the update directory, and how many events and exits there have been. Checks build the
// expected state by editing a copy of the earlier snapshot, so anything they do not edit must have
// stayed the same.
struct Snapshot {
    std::optional<kelva::DownloadRecord> record;
    std::map<std::string, std::string> files;
    std::size_t events = 0;
    std::size_t exits = 0;

    bool operator==(const Snapshot& other) const
    {
        // Both sides are known to have a record, or both to have none, before the fields are read,
        // so the dereferences are valid.
        const bool same_record =
            record.has_value() == other.record.has_value() &&
            (!record || (record->path == other.record->path && record->total == other.record->total &&
                         record->received == other.record->received));
        return same_record && files == other.files && events == other.events && exits == other.exits;
    }
};

Snapshot snapshot(const support::FakeAppHandle& app, kelva::DownloadSlot* slot)
{
    Snapshot taken;
    if (slot) {
        // The lock covers only the copy of the record and is released before the files are read.
        std::lock_guard guard(slot->lock);
        taken.record = slot->record;
    }
    std::error_code ignored;
    // A missing update directory sets the error code and yields no entries, so it compares equal
    // to an empty one.
    for (const auto& entry : fs::directory_iterator(environment().update_dir(), ignored))
        taken.files[entry.path().filename().string()] = support::read_file(entry.path());
    taken.events = app.emitted().size();
    taken.exits = app.exits().size();
    return taken;
}

// The iterator's own descriptor is counted too. That does not matter, because two counts are
// compared and both include it.
std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

bool is_error(const std::optional<Outcome>& outcome, std::string_view text)
{
    return outcome && !outcome->ok() && outcome->error_text() == text;
}

// Needs the parameter that first_bad_parameter returned. For a missing key the whole text is
// fixed, as in "invalid args `text` for command `tts_speak`: command tts_speak missing required
// key text". For a value of the wrong type only the part up to the colon and blank is compared.
void check_argument_error(const Command& command, const Parameter& bad, const Json& args,
                          const std::optional<Outcome>& outcome)
{
    fuzz::require(outcome && !outcome->ok(), "a bad argument is an error");
    const std::string prefix =
        "invalid args `" + std::string(bad.key) + "` for command `" + std::string(command.name) + "`: ";
    fuzz::require(outcome->error_text().starts_with(prefix), "the error names the first bad key");
    if (!lookup(args, bad.key))
        fuzz::require(outcome->error_text() == prefix + "command " + std::string(command.name) +
                                                   " missing required key " + std::string(bad.key),
                      "a missing key is named as missing");
}

// Called only after the arguments have passed first_bad_parameter, so filename is present and a
// string, and total is absent, null or unsigned.
void check_begin(const Json& args, const Snapshot& before, const Snapshot& after, const std::optional<Outcome>& outcome)
{
    const auto name = kelva::clean_installer_name(args.at("filename").get<std::string>());
    if (!name) {
        fuzz::require(is_error(outcome, name.error()), "a refused name gives its refusal");
        fuzz::require(after == before, "a refused name changes nothing");
        return;
    }
    const fs::path file = environment().update_dir() / *name;
    fuzz::require(outcome && outcome->ok() && outcome->value() == file.string(), "begin answers the file's path");
    const Json* total = lookup(args, "total");
    // A missing or null total is recorded as 0, which the later checks treat as a size that was
    // not announced.
    const std::uint64_t announced = total && !total->is_null() ? total->get<std::uint64_t>() : 0;
    fuzz::require(after.record && after.record->path == file && after.record->total == announced &&
                      after.record->received == 0,
                  "begin starts a fresh record");
    // The new record was checked field by field above, so it can be copied into the expected
    // state. A file left by an earlier begin under another name must still be there with its
    // content.
    Snapshot expected = before;
    expected.record = after.record;
    expected.files[*name] = "";
    fuzz::require(after == expected, "begin empties its own file and touches no other");
}

void check_chunk(const support::FakeAppHandle& app, const Json& args, const Snapshot& before, const Snapshot& after,
                 const std::optional<Outcome>& outcome)
{
    const auto bytes = kelva::decode_base64(args.at("data").get<std::string>());
    // Undecodable data is reported ahead of a missing download: with both faults the expected text
    // is "bad base64".
    if (!bytes || !before.record) {
        fuzz::require(is_error(outcome, bytes ? "no download in progress" : "bad base64"), "the chunk's refusal");
        fuzz::require(after == before, "a refused chunk changes nothing");
        return;
    }
    const std::uint64_t received = before.record->received + bytes->size();
    fuzz::require(outcome && outcome->ok() && outcome->value() == received, "chunk answers the bytes received");
    // The model appends to the content found before the call, not to a content worked out from the
    // count. After spoil_complete_download the file is one byte longer than received, and a
    // further chunk must still land after that byte.
    Snapshot expected = before;
    expected.record->received = received;
    expected.files[before.record->path.filename().string()] += *bytes;
    expected.events += 1;
    fuzz::require(after == expected, "chunk appends its bytes to its own file and emits once");

    // The comparison above has shown exactly one more event than before, so the list is not empty
    // and its last entry belongs to this call.
    const auto emitted = app.emitted();
    const auto& event = emitted.back();
    const std::uint64_t total = before.record->total;
    const Json& payload = event.payload;
    // The first key is checked because the payload must keep the order in which its keys were
    // written; an object sorted by key would begin with "percent".
    fuzz::require(event.event == "kelva://update-progress" && payload.size() == 3 &&
                      payload.begin().key() == "received" && payload.at("received") == received &&
                      payload.at("total") == total,
                  "the progress event carries the counts");
    const int percent = payload.at("percent").get<int>();
    // A download may receive more bytes than its announced total, and the percentage must still
    // not pass 100. Without a total there is nothing to divide by, and -1 is expected.
    fuzz::require(total == 0 ? percent == -1 : percent >= 0 && percent <= 100,
                  "percent from 0 to 100, -1 without total");
}

// Gives a download that would pass the hand-off checks one byte more, so that nothing is ever started.
void spoil_complete_download(kelva::DownloadSlot& slot)
{
    // The record is copied under the lock, and the file is touched only after the lock is
    // released.
    std::optional<kelva::DownloadRecord> record;
    {
        std::lock_guard guard(slot.lock);
        record = slot.record;
    }
    if (!record) return;
    std::error_code error;
    const auto size = fs::file_size(record->path, error);
    // Repeats the conditions for a hand-off: the file is not empty, holds as many bytes as were
    // received, and matches the total if one was announced. With 3 bytes received, 3 on disk and a
    // total of 3, the file grows to 4 and install must answer "incomplete download". With a total
    // of 5 the file is left alone and "size mismatch" is expected.
    const bool would_start = !error && size == record->received && size > 0 &&
                             (record->total == 0 || record->total == record->received);
    if (would_start) support::write_file(record->path, "!", std::ios::app);
}

void check_install(const Snapshot& before, const Snapshot& after, const std::optional<Outcome>& outcome)
{
    fuzz::require(after == before, "a refused hand-off changes nothing and schedules no exit");
    if (!before.record) {
        fuzz::require(is_error(outcome, "no download in progress"), "no hand-off without a download");
        return;
    }
    const auto file = before.files.find(before.record->path.filename().string());
    // The file is tested against the received count first. If that agrees, the only cause left is
    // an announced total that differs from it, because spoil_complete_download has already ruled
    // out a file that passes both tests.
    const bool short_or_long = file == before.files.end() || file->second.empty() ||
                               file->second.size() != before.record->received;
    fuzz::require(is_error(outcome, short_or_long ? "incomplete download" : "size mismatch"),
                  "the hand-off names the first failed check");
}

// Runs one call and compares the state around it with the model. The segment must not be empty,
// since its first byte picks the name; the caller skips empty ones.
void run_call(support::FakeAppHandle& app, kelva::DownloadSlot* slot, std::string_view segment)
{
    const Json args = Json::parse(segment.substr(1), nullptr, false);
    if (args.is_discarded() || !args.is_object()) return;
    // There are twelve choices: 0 to 5 are the served names and 6 to 11 the near misses. A byte of
    // 20 gives 8, which is near_misses[2].
    const auto choice = static_cast<unsigned char>(segment[0]) % (known_commands.size() + near_misses.size());
    const Command* command = choice < known_commands.size() ? &known_commands[choice] : nullptr;
    const std::string_view name = command ? command->name : near_misses[choice - known_commands.size()];

    // This has to come before the first snapshot. Otherwise the extra byte would look like a
    // change made by the install call.
    if (command && command->name == "kelva_update_install" && slot) spoil_complete_download(*slot);
    const Snapshot before = snapshot(app, slot);
    const std::optional<Outcome> outcome = kelva::dispatch_command(app, name, args);
    const Snapshot after = snapshot(app, slot);

    if (!command) {
        fuzz::require(!outcome && after == before, "an unknown name is not served and changes nothing");
        return;
    }
    fuzz::require(outcome.has_value(), "a known name is served");
    // The slot is tested before the arguments, so a call with both a bad argument and no slot must
    // report the slot.
    if (command->uses_slot && !slot) {
        fuzz::require(is_error(outcome, "the download slot is not registered"), "the slot is looked up first");
        fuzz::require(after == before, "nothing changes without a slot");
        return;
    }
    // From here on the arguments fit their kinds, which the checks below rely on when they read
    // values without testing them again.
    if (const auto bad = first_bad_parameter(*command, args)) {
        check_argument_error(*command, *bad, args, outcome);
        fuzz::require(after == before, "an argument error runs no body");
        return;
    }
    if (command->name == "tts_available")
        fuzz::require(outcome->ok() && outcome->value() == false, "no engine is available here");
    else if (command->name == "tts_stop")
        fuzz::require(outcome->ok() && outcome->value().is_null(), "stop answers null");
    else if (command->name == "tts_speak")
        fuzz::require(is_error(outcome, "no tts backend"), "speak finds no engine here");
    else if (command->name == "kelva_update_begin")
        return check_begin(args, before, after, outcome);
    else if (command->name == "kelva_update_chunk")
        return check_chunk(app, args, before, after, outcome);
    else
        return check_install(before, after, outcome);
    // Only the speech commands get here, since the update commands return from their own checks.
    fuzz::require(after == before, "speech commands leave the update state alone");
}

} // namespace

// Input: one byte of choices (bit 0: the slot is registered), then calls separated
// by 0xFF, which no JSON text holds; each call is a byte choosing the command name
// and the JSON text of its arguments object.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::error_code ignored;
    // The environment outlives a single input, so files from the previous one are removed first;
    // otherwise a result would depend on what ran before. A directory that does not exist yet is
    // not an error.
    fs::remove_all(environment().update_dir(), ignored);

    // Counted after the environment has been made and before the block below, whose end destroys
    // the app and the slot. What they opened must therefore be closed again by the second count.
    const std::size_t descriptors = open_descriptors();
    {
        support::FakeAppHandle app;
        std::shared_ptr<kelva::DownloadSlot> slot;
        if (data[0] & 1) {
            // This shared pointer keeps the slot alive for the whole loop, so the raw pointer
            // given to run_call stays valid.
            slot = std::make_shared<kelva::DownloadSlot>();
            app.state().manage(slot);
        }
        std::string_view calls(reinterpret_cast<const char*>(data + 1), size - 1);
        while (!calls.empty()) {
            const auto end = calls.find('\xFF');
            const std::string_view segment = calls.substr(0, end);
            if (!segment.empty()) run_call(app, slot.get(), segment);
            // The last call has no separator after it. Adding 1 to npos would wrap to 0, remove
            // nothing and keep the loop from ending, so that case removes the rest.
            calls.remove_prefix(end == std::string_view::npos ? calls.size() : end + 1);
        }
        fuzz::require(app.exits().empty(), "no exit is ever scheduled");
    }
    fuzz::require(open_descriptors() == descriptors, "no descriptor is left open");
    return 0;
}
