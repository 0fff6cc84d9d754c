/*
 * Checks how a command name and its JSON arguments are turned into an outcome, with a fake
 * application handle in place of a running one. An empty optional means that the name is unknown,
 * while a known command gives either a value or an error text. The cases send calls through the
 * dispatcher and then look at the outcome, at the download slot shared with the handle, and at the
 * file the chunks were written to. A download has to be begun before chunks or an install are
 * accepted.
 */
#include "main/command_dispatch.hpp"

#include "support/fake_app_handle.hpp"
#include "support/scratch.hpp"
#include "update/download_slot.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using webshell::Json;

// GoogleTest builds a new fixture for each test, so no download carries over. Member order
// matters: each directory is declared before the variable that points to it, so it exists first
// and is destroyed last.
class CommandDispatch : public ::testing::Test {
protected:
    // The handle and the fixture share one slot, which lets a test look directly at what the
    // commands left in it.
    void SetUp() override { app.state().manage(slot); }

    std::optional<webshell::Outcome> call(std::string_view name, const char* args)
    {
        return kelva::dispatch_command(app, name, Json::parse(args));
    }

    // For a call that must fail. An unknown name or an unexpected success is recorded as a failure
    // and gives an empty text, so the caller's comparison goes on without reading an empty
    // optional.
    std::string error_of(std::string_view name, const char* args)
    {
        auto outcome = call(name, args);
        EXPECT_TRUE(outcome) << name;
        if (!outcome) return {};
        EXPECT_FALSE(outcome->ok()) << name << " " << args << " -> " << outcome->value().dump();
        return outcome->ok() ? std::string() : outcome->error_text();
    }

    support::FakeAppHandle app;
    std::shared_ptr<kelva::DownloadSlot> slot = std::make_shared<kelva::DownloadSlot>();
    // The speech engine is never found here, so a speak that gets past its arguments says so.
    support::TempDirectory empty_path;
    support::ScopedEnv path{"PATH", empty_path.path().string()};
    support::TempDirectory tmp;
    // Code that finds the temporary directory through TMPDIR ends up in this test's own directory.
    support::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
};

TEST_F(CommandDispatch, NamesMatchExactly)
{
    // Near misses: other case, added spaces or a newline, a letter too few or too many, a bare
    // prefix and the empty name. None may be trimmed or folded into a match.
    for (const char* name : {"TTS_AVAILABLE", "Tts_available", "tts_available ", " tts_available", "tts_availabl",
                             "tts_", "", "tts_available\n", "kelva_update_begi", "kelva_update_chunks",
                             "kelva_update_installer", "app.version"}) {
        EXPECT_FALSE(call(name, "{}")) << '"' << name << '"';
    }
    // Only recognition is tested here: kelva_update_install answers with an error when nothing was
    // begun, yet the optional is filled.
    for (const char* name : {"tts_available", "tts_stop", "kelva_update_install"}) EXPECT_TRUE(call(name, "{}")) << name;
}

TEST_F(CommandDispatch, SpeakArgumentsAreTakenInOrder)
{
    EXPECT_EQ(error_of("tts_speak", "{}"),
              "invalid args `text` for command `tts_speak`: command tts_speak missing required key text");
    // Both text and rate are wrong, and the error must name text, the first one taken. rfind with
    // position 0 is a "starts with" test, so the wording after the prefix is left open.
    EXPECT_EQ(error_of("tts_speak", R"({"text":5,"rate":"x"})").rfind("invalid args `text` for command `tts_speak`: ", 0), 0u);
    EXPECT_EQ(error_of("tts_speak", R"({"text":"hi","lang":1})").rfind("invalid args `lang` for command `tts_speak`: ", 0), 0u);
    EXPECT_EQ(error_of("tts_speak", R"({"text":"hi","rate":"1.5"})").rfind("invalid args `rate` for command `tts_speak`: ", 0), 0u);
    // Null lang and rate are "not given": the body runs, and finds no engine.
    EXPECT_EQ(error_of("tts_speak", R"({"text":"hi","lang":null,"rate":null})"), "no tts backend");
    EXPECT_EQ(error_of("tts_speak", R"({"text":"hi","unknown":[1,2]})"), "no tts backend");
}

TEST_F(CommandDispatch, CommandsWithoutArgumentsIgnoreThem)
{
    for (const char* args : {"{}", R"({"x":1})", R"({"text":null})"}) {
        auto available = call("tts_available", args);
        ASSERT_TRUE(available && available->ok());
        EXPECT_TRUE(available->value().is_boolean());
        auto stop = call("tts_stop", args);
        ASSERT_TRUE(stop && stop->ok());
        EXPECT_TRUE(stop->value().is_null());
        EXPECT_EQ(error_of("kelva_update_install", args), "no download in progress");
    }
}

TEST_F(CommandDispatch, BeginArgumentsLeaveTheSlotUnchangedOnError)
{
    // filename is missing and total is wrong as well; the missing filename is reported because it
    // is taken first.
    EXPECT_EQ(error_of("kelva_update_begin", R"({"total":"x"})"),
              "invalid args `filename` for command `kelva_update_begin`: command kelva_update_begin missing required key "
              "filename");
    // Only a non-negative JSON integer counts: 5.0 and 1e3 are whole numbers in value but are
    // parsed as floating point, and "100" is a string.
    for (const char* total : {"5.0", "5.5", "1e3", "-1", R"("100")"}) {
        const std::string args = std::string(R"({"filename":"setup.exe","total":)") + total + "}";
        auto outcome = kelva::dispatch_command(app, "kelva_update_begin", Json::parse(args));
        ASSERT_TRUE(outcome && !outcome->ok()) << total;
        EXPECT_EQ(outcome->error_text().rfind("invalid args `total` for command `kelva_update_begin`: ", 0), 0u)
            << outcome->error_text();
        // Held only to the end of this round, so the next dispatch can take the slot's lock.
        std::lock_guard lock(slot->lock);
        EXPECT_FALSE(slot->record) << total;
    }
    // A total that is missing, null or 0 ends up as 0. From the second round on, the slot still
    // holds the previous record, so this also shows that a new begin is accepted over an
    // unfinished download.
    for (const char* args : {R"({"filename":"setup.exe"})", R"({"filename":"setup.exe","total":null})",
                             R"({"filename":"setup.exe","total":0})"}) {
        auto outcome = call("kelva_update_begin", args);
        ASSERT_TRUE(outcome && outcome->ok()) << args << " " << outcome->value().dump();
        std::lock_guard lock(slot->lock);
        ASSERT_TRUE(slot->record);
        EXPECT_EQ(slot->record->total, 0u);
    }
}

TEST_F(CommandDispatch, ChunkNeedsAStringOfData)
{
    EXPECT_EQ(error_of("kelva_update_chunk", "{}"),
              "invalid args `data` for command `kelva_update_chunk`: command kelva_update_chunk missing required key data");
    EXPECT_EQ(error_of("kelva_update_chunk", R"({"data":null})").rfind("invalid args `data`", 0), 0u);
    // With a valid argument the call gets as far as the slot, so the error is now about the
    // missing download.
    EXPECT_EQ(error_of("kelva_update_chunk", R"({"data":"QUJD"})"), "no download in progress");
}

TEST_F(CommandDispatch, ChunkBytesDecodedByThePageAreStoredAsTheyCame)
{
    // The table names the arguments whose Base64 the page side decodes beforehand; the rest of the
    // test depends on data being among them.
    ASSERT_EQ(kelva::base64_arguments(), (webshell::Base64Arguments{{"kelva_update_chunk", {"data"}}}));
    auto begun = call("kelva_update_begin", R"({"filename":"setup.deb"})");
    ASSERT_TRUE(begun && begun->ok()) << begun->error_text();

    // Bytes that read as Base64 text, a NUL and a byte that is no UTF-8: none is decoded again.
    const std::string piece("QUJD\0\xff=", 7);
    // A binary JSON value marks the bytes as already decoded, while a string in the same place is
    // still Base64.
    const Json args = {{"data", Json::binary(std::vector<std::uint8_t>(piece.begin(), piece.end()))}};
    auto stored = kelva::dispatch_command(app, "kelva_update_chunk", args);
    ASSERT_TRUE(stored && stored->ok()) << stored->error_text();
    // The answer is the number of bytes stored so far: 7 for the raw piece, then 10 once "QUJD"
    // has been decoded to the three bytes "ABC".
    EXPECT_EQ(stored->value(), 7);
    auto text = call("kelva_update_chunk", R"({"data":"QUJD"})");
    ASSERT_TRUE(text && text->ok()) << text->error_text();
    EXPECT_EQ(text->value(), 10);

    // begin answers with the path of the file. Nothing closes the download before this read, so a
    // chunk has to be in the file by the time its call returns.
    std::ifstream file(begun->value().get<std::string>(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, piece + "ABC");
    EXPECT_EQ(app.emitted().size(), 2u);
}

} // namespace
