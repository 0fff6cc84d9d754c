/*
 * Drives the speech commands against a fake spd-say placed first on PATH, and reads back which
 * command lines it was started with. A speak first runs a cancel and waits for it, then starts a
 * speaker it does not wait for; a stop runs the cancel alone. Tests therefore read the record
 * directly after a stop, but poll for it after a speak. PATH and the record file are the state
 * shared between test and engine, and PATH belongs to the whole process.
 */
#include "speech/availability_memo.hpp"
#include "speech/speech_commands.hpp"

#include "support/process_probe.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;
using namespace std::chrono_literals;

// Each run of the fake engine appends its arguments, each closed by \x1f, and closes the run with \x1e,
// in one write so that overlapping runs do not mix.
std::string engine_script(const fs::path& record, int exit_code, const std::string& before_recording = "")
{
    // A run with the arguments -r and 0 is recorded as -r\x1f0\x1f\x1e, and a run without
    // arguments as \x1e alone. The extra shell text goes in front, so a delay placed there also
    // holds back the record.
    return "#!/bin/sh\n" + before_recording +
           "unit=$(printf '\\037')\n"
           "run=\n"
           "for argument in \"$@\"; do run=\"$run$argument$unit\"; done\n"
           "printf '%s\\036' \"$run\" >> '" +
           record.string() + "'\n" + "exit " + std::to_string(exit_code) + "\n";
}

// A directory that goes first on PATH, where a fake "spd-say" can be put, and the record of its runs.
class SpeechEngine : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with an empty bin
    // directory and no record.
    void SetUp() override { fs::create_directory(bin()); }

    fs::path bin() const { return sandbox.path() / "bin"; }
    fs::path record() const { return sandbox.path() / "record"; }

    void install_engine(int exit_code = 0) { install_engine_script(engine_script(record(), exit_code)); }

    void install_engine_script(const std::string& script)
    {
        const fs::path program = bin() / "spd-say";
        support::write_file(program, script);
        fs::permissions(program, fs::perms::owner_all);
    }

    // emplace destroys the earlier guard before it builds the next, so a test may switch PATH more
    // than once without stacking guards.
    void use_path(const std::string& value) { path.emplace("PATH", value); }
    // The fake's directory comes first, so it wins over an engine installed on the machine.
    void use_path_with_which() { use_path(bin().string() + ":/usr/bin:/bin"); }
    void use_path_without_which() { use_path(bin().string()); }

    // Splits the record at its two separators. An argument is kept even when empty, since its
    // closing byte is what adds it, and a run whose end byte has not arrived is left out. Tests
    // that expect no runs call this before any record exists, so it relies on read_file giving
    // nothing for a missing file.
    std::vector<Argv> runs() const
    {
        std::vector<Argv> found;
        Argv current;
        std::string argument;
        for (char byte : support::read_file(record())) {
            if (byte == '\x1f') {
                current.push_back(argument);
                argument.clear();
            } else if (byte == '\x1e') {
                found.push_back(current);
                current.clear();
            } else {
                argument += byte;
            }
        }
        return found;
    }

    // Detached speakers write when they get to it; wait for them, but not forever.
    std::vector<Argv> wait_for_runs(std::size_t count) const
    {
        // After ten seconds the runs found so far are returned, so a missing speaker shows up as a
        // failed comparison in the caller and not as a hang.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::vector<Argv> found = runs();
        while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            found = runs();
        }
        return found;
    }

    // Declared before the PATH guard, so it is destroyed after it and PATH never outlives the
    // directory it names.
    support::TempDirectory sandbox;
    std::optional<support::ScopedEnv> path;
};

const Argv cancel{"-C"};

TEST_F(SpeechEngine, FoundThroughWhichOnThePath)
{
    // The empty answer before the install holds only where /usr/bin and /bin have no spd-say of
    // their own. The second lookup must notice the new file, so nothing may be cached between the
    // two.
    use_path_with_which();
    EXPECT_EQ(kelva::find_tts_engine(), std::nullopt);
    install_engine();
    EXPECT_EQ(kelva::find_tts_engine(), "spd-say");
    EXPECT_TRUE(runs().empty()) << "the lookup must not run the engine";
}

TEST_F(SpeechEngine, WithoutWhichThereIsNoEngineAndNothingRuns)
{
    install_engine();
    use_path_without_which();
    EXPECT_EQ(kelva::find_tts_engine(), std::nullopt);
    // Blank text fails here too, although it succeeds when an engine exists: the engine is looked
    // up before the text is examined.
    for (const char* text : {"hello", " \n "}) {
        const webshell::Outcome spoken = kelva::tts_speak(text, "de", 1.0f);
        ASSERT_FALSE(spoken.ok());
        EXPECT_EQ(spoken.error_text(), "no tts backend");
    }
    const webshell::Outcome stopped = kelva::tts_stop();
    ASSERT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped.value().is_null());
    EXPECT_TRUE(runs().empty());
}

TEST_F(SpeechEngine, WithoutTheEngineSpeakFailsAndStopAnswersNull)
{
    use_path_with_which();
    for (const char* text : {"hello", " \n "}) EXPECT_EQ(kelva::tts_speak(text, std::nullopt, 1.0f).error_text(), "no tts backend");
    const webshell::Outcome stopped = kelva::tts_stop();
    ASSERT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped.value().is_null());
}

TEST_F(SpeechEngine, SpeakCancelsThenSpeaksWithTheFullCommandLine)
{
    install_engine();
    use_path_with_which();
    const webshell::Outcome spoken = kelva::tts_speak("\u0633\u0644\u0627\u0645", "fa-IR", 1.5f);
    ASSERT_TRUE(spoken.ok()) << spoken.error_text();
    EXPECT_TRUE(spoken.value().is_null());
    // The rate 1.5 arrives as 50, where 1.0 gives 0, and fa-IR is cut to fa. The order is fixed
    // because the cancel has ended before the speaker starts.
    EXPECT_EQ(wait_for_runs(2), (std::vector<Argv>{cancel, {"-r", "50", "-l", "fa", "--", "\u0633\u0644\u0627\u0645"}}));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. No language leaves out -l, whereas an empty one is passed as an empty argument.
struct SpokenCase {
    std::string name;
    std::string text;
    std::optional<std::string> lang;
    Argv spoken;
};

class SpeechEngineArguments : public SpeechEngine, public ::testing::WithParamInterface<SpokenCase> {};

// What reaches the engine's own argument list, byte for byte.
TEST_P(SpeechEngineArguments, ArriveIntact)
{
    install_engine();
    use_path_with_which();
    ASSERT_TRUE(kelva::tts_speak(GetParam().text, GetParam().lang, 1.0f).ok());
    const std::vector<Argv> found = wait_for_runs(2);
    // Stops here if a run is missing, since the lines below index into the vector.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], cancel);
    EXPECT_EQ(found[1], GetParam().spoken);
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The language is what stands before the first hyphen, so -x leaves an empty one. Text is cut to
// 400 characters, not bytes: 450 emoji of four bytes each become 400, which is 1600 bytes. In the
// last case 399 letters and two spaces precede the tail, so the cut keeps exactly one space. The
// -- keeps text such as -C from being read as an option.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpeechEngineArguments,
    ::testing::Values(
        SpokenCase{"EmptyLanguageStaysAnArgument", "hi", "", {"-r", "0", "-l", "", "--", "hi"}},
        SpokenCase{"LanguageStartingWithHyphen", "hi", "-x", {"-r", "0", "-l", "", "--", "hi"}},
        SpokenCase{"TextThatLooksLikeOptions", "-C -r 100", std::nullopt, {"-r", "0", "--", "-C -r 100"}},
        SpokenCase{"TextIsNotTrimmed", "  a\nb\t ", std::nullopt, {"-r", "0", "--", "  a\nb\t "}},
        SpokenCase{"NoShellInBetween", "$(touch x); `id` | 'q\" *", std::nullopt,
                   {"-r", "0", "--", "$(touch x); `id` | 'q\" *"}},
        SpokenCase{"AstralCharactersCountAsOne", repeated("\U0001F600", 450), std::nullopt,
                   {"-r", "0", "--", repeated("\U0001F600", 400)}},
        SpokenCase{"WhiteSpaceAfterTheCutIsKept", repeated("x", 399) + "  tail", std::nullopt,
                   {"-r", "0", "--", repeated("x", 399) + " "}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SpeechEngine, WhiteSpaceOnlyTextStartsNothing)
{
    install_engine();
    use_path_with_which();
    // The cut comes first: 400 spaces and then a word are as blank as spaces alone.
    for (const std::string& text : {std::string(""), std::string("  \n\r\n\t "), std::string("\u3000\u00a0\u2028"),
                                    std::string(400, ' ') + "word"}) {
        const webshell::Outcome spoken = kelva::tts_speak(text, "de", 1.0f);
        ASSERT_TRUE(spoken.ok()) << spoken.error_text();
        EXPECT_TRUE(spoken.value().is_null());
    }
    // The cancel is waited for, so a wrongly started one would already be on record.
    EXPECT_TRUE(runs().empty());
}

TEST_F(SpeechEngine, StopCancelsOnlyAndIgnoresTheEnginesExitCode)
{
    install_engine(3);
    use_path_with_which();
    const webshell::Outcome stopped = kelva::tts_stop();
    ASSERT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped.value().is_null());
    // Read without polling, because a stop returns only after its cancel has finished.
    EXPECT_EQ(runs(), std::vector<Argv>{cancel});
}

TEST_F(SpeechEngine, FailingCancelDoesNotStopTheSpeak)
{
    // The script records its arguments before it exits, so even failing runs can be counted.
    install_engine(1);
    use_path_with_which();
    ASSERT_TRUE(kelva::tts_speak("still spoken", std::nullopt, 1.0f).ok());
    EXPECT_EQ(wait_for_runs(2), (std::vector<Argv>{cancel, {"-r", "0", "--", "still spoken"}}));
}

TEST_F(SpeechEngine, EngineThatCannotStartFailsWithTheSystemsDescription)
{
    // The file exists and is executable, so the lookup finds it, but the kernel cannot start it
    // without its interpreter. This separates an engine that fails to start from one that is
    // absent.
    install_engine_script("#!/nonexistent/interpreter\n");
    use_path_with_which();
    ASSERT_EQ(kelva::find_tts_engine(), "spd-say");
    const webshell::Outcome spoken = kelva::tts_speak("hello", std::nullopt, 1.0f);
    ASSERT_FALSE(spoken.ok());
    EXPECT_NE(spoken.error_text(), "no tts backend");
    EXPECT_NE(spoken.error_text().find("spd-say"), std::string::npos) << spoken.error_text();
    EXPECT_TRUE(kelva::tts_stop().ok());
}

TEST_F(SpeechEngine, SpeakAnswersWhileTheEngineIsStillSpeaking)
{
    // This engine holds every speech until the test lets it go; a cancel ends at once.
    const fs::path release = sandbox.path() / "release";
    // Only speeches have -r as their first argument, so a cancel passes straight through. The wait
    // comes before the recording and gives up after 1000 naps of 0.01 seconds, about ten seconds,
    // so no engine lingers if the test ends early.
    install_engine_script(engine_script(record(), 0,
                                        "if [ \"$1\" = -r ]; then\n"
                                        "  tries=0\n"
                                        "  while [ ! -e '" + release.string() + "' ] && [ $tries -lt 1000 ]; do\n"
                                        "    sleep 0.01; tries=$((tries + 1))\n"
                                        "  done\n"
                                        "fi\n"));
    use_path_with_which();
    const webshell::Outcome spoken = kelva::tts_speak("long speech", std::nullopt, 1.0f);
    ASSERT_TRUE(spoken.ok()) << spoken.error_text();
    // The held speech cannot have been recorded yet, so a second run here would mean that the
    // speak had blocked until the engine gave up waiting.
    EXPECT_EQ(runs(), std::vector<Argv>{cancel}) << "the speaker was waited for";
    support::write_file(release, "");
    EXPECT_EQ(wait_for_runs(2), (std::vector<Argv>{cancel, {"-r", "0", "--", "long speech"}}));
}

TEST_F(SpeechEngine, SecondSpeakCancelsBeforeItsTextIsHandedOver)
{
    install_engine();
    use_path_with_which();
    ASSERT_TRUE(kelva::tts_speak("first", std::nullopt, 1.0f).ok());
    ASSERT_TRUE(kelva::tts_speak("second", std::nullopt, 1.0f).ok());
    const std::vector<Argv> found = wait_for_runs(4);
    ASSERT_EQ(found.size(), 4u);
    // The first speaker is not waited for and may write late; the two cancels are.
    const Argv second{"-r", "0", "--", "second"};
    const auto at_second = std::find(found.begin(), found.end(), second);
    ASSERT_NE(at_second, found.end());
    // The first speech may land before, between or after the later runs, so only the cancels ahead
    // of the second speech are counted.
    EXPECT_EQ(std::count(found.begin(), at_second, cancel), 2);
    EXPECT_EQ(found.front(), cancel);
}

TEST_F(SpeechEngine, MemoKeepsItsFirstAnswerWhileSpeakAndStopLookAgain)
{
    use_path_with_which();
    kelva::AvailabilityMemo memo([] { return kelva::find_tts_engine().has_value(); });
    EXPECT_FALSE(memo.answer());
    install_engine();
    // The engine is now there to be found, but the memo must repeat its first answer without
    // asking the function again.
    EXPECT_FALSE(memo.answer());
    ASSERT_TRUE(kelva::tts_speak("now found", std::nullopt, 1.0f).ok());
    EXPECT_EQ(wait_for_runs(2), (std::vector<Argv>{cancel, {"-r", "0", "--", "now found"}}));
    ASSERT_TRUE(kelva::tts_stop().ok());
    // The speech was already on record before the stop, so the last entry can only be the stop's
    // cancel, which makes three runs.
    EXPECT_EQ(runs().back(), cancel);
    EXPECT_EQ(runs().size(), 3u);
}

TEST_F(SpeechEngine, ProcessWideAvailabilityNeverChanges)
{
    // Other tests in this process may have asked first; whatever the answer was, it holds.
    use_path_with_which();
    const bool first = kelva::tts_available();
    if (first)
        use_path(bin().string()); // neither which nor the engine
    else
        install_engine();
    // Proves that a fresh lookup now gives the opposite of the first answer; otherwise the
    // unchanged availability below would show nothing.
    ASSERT_EQ(kelva::find_tts_engine().has_value(), !first);
    EXPECT_EQ(kelva::tts_available(), first);
    EXPECT_EQ(kelva::tts_available(), first);
}

// Notes every descriptor beyond the standard three that is not the script itself (the
// shell keeps that one open); a speaking run then leaves a mark named after its text.
std::string leak_noting_engine_script(const fs::path& leaks, const fs::path& marks)
{
    // The -e test skips entries that vanished after the listing, such as the descriptor used to
    // read the directory. The empty loop over the arguments leaves the last one, the spoken text,
    // in its variable. Leaks are noted before the mark is made, so a mark means that the check of
    // that run is complete.
    return "#!/bin/sh\n"
           "for fd in /proc/$$/fd/*; do\n"
           "  case ${fd##*/} in 0|1|2) continue ;; esac\n"
           "  [ -e \"$fd\" ] || continue\n"
           "  [ \"$fd\" -ef \"$0\" ] && continue\n"
           "  echo \"$*: ${fd##*/} open\" >> '" + leaks.string() + "'\n"
           "done\n"
           "if [ \"$1\" = -r ]; then\n"
           "  for text; do :; done\n"
           "  : > '" + marks.string() + "/'\"$text\"\n"
           "fi\n";
}

std::size_t count_entries(const fs::path& directory)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
    return count;
}

// A thousand speaks from four threads at once: every speak is answered, no
// child is left as a zombie, no descriptor of ours stays open, and none
// reaches an engine run.
TEST_F(SpeechEngine, ConcurrentSpeaksLeaveNoZombiesAndLeakNoDescriptors)
{
    constexpr int speaking_threads = 4;
    constexpr int speaks_per_thread = 250;
    // Each text is distinct, so each speech has a mark of its own and one that never ran leaves a
    // gap in the count.
    const fs::path marks = sandbox.path() / "marks";
    const fs::path leaks = sandbox.path() / "leaks";
    fs::create_directory(marks);
    install_engine_script(leak_noting_engine_script(leaks, marks));
    use_path_with_which();

    // Taken before any thread starts and compared after all are joined, so only descriptors left
    // over from the speaks can make a difference.
    const std::size_t descriptors_before = support::open_descriptors();
    std::atomic<int> failures{0};
    std::vector<std::thread> speakers;
    for (int t = 0; t < speaking_threads; ++t) {
        // The thread number is copied because the loop goes on changing it; the counter is shared
        // by reference and outlives the threads, which are joined below. Failures are counted
        // because an ASSERT in here would only leave the lambda.
        speakers.emplace_back([t, &failures] {
            for (int i = 0; i < speaks_per_thread; ++i) {
                const std::string text = "speech-" + std::to_string(t) + "-" + std::to_string(i);
                const webshell::Outcome spoken = kelva::tts_speak(text, "en-GB", 1.0f);
                if (!spoken.ok() || !spoken.value().is_null()) ++failures;
            }
        });
    }
    for (auto& speaker : speakers) speaker.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(kelva::tts_stop().ok());

    // The speakers run on their own; wait for their marks, but not forever.
    constexpr std::size_t speaks = speaking_threads * speaks_per_thread;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (count_entries(marks) < speaks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(count_entries(marks), speaks);

    // The script creates this file only when it finds a leak, so a missing file counts as empty.
    EXPECT_EQ(fs::exists(leaks) ? support::read_file(leaks) : std::string(), "") << "descriptors reached the engine";
    EXPECT_EQ(support::zombie_children(), std::vector<std::string>{});
    EXPECT_EQ(support::open_descriptors(), descriptors_before);
}

} // namespace
