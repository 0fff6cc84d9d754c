// A thousand speaks from four threads at once against a fake engine. Every
// speak is answered, no child is left as a zombie, no descriptor of ours stays
// open, and none reaches an engine run: each run checks its own descriptors.

#include "speech/speech_commands.hpp"

#include "support/process_probe.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int speaking_threads = 4;
constexpr int speaks_per_thread = 250;

// Notes every descriptor beyond the standard three that is not the script itself (the
// shell keeps that one open); a speaking run then leaves a mark named after its text.
std::string engine_script(const fs::path& leaks, const fs::path& marks)
{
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

TEST(SpeechBurstFault, ThousandConcurrentSpeaksLeakNothing)
{
    support::TempDirectory sandbox;
    const fs::path bin = sandbox.path() / "bin";
    const fs::path marks = sandbox.path() / "marks";
    const fs::path leaks = sandbox.path() / "leaks";
    fs::create_directory(bin);
    fs::create_directory(marks);
    support::write_file(bin / "spd-say", engine_script(leaks, marks));
    fs::permissions(bin / "spd-say", fs::perms::owner_all);
    support::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

    const std::size_t descriptors_before = support::open_descriptors();
    std::atomic<int> failures{0};
    std::vector<std::thread> speakers;
    for (int t = 0; t < speaking_threads; ++t) {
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

    // The speakers run on their own; wait for their marks, but not forever.
    constexpr std::size_t speaks = speaking_threads * speaks_per_thread;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (count_entries(marks) < speaks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(count_entries(marks), speaks);

    EXPECT_EQ(fs::exists(leaks) ? support::read_file(leaks) : std::string(), "") << "descriptors reached the engine";
    EXPECT_EQ(support::zombie_children(), std::vector<std::string>{});
    EXPECT_EQ(support::open_descriptors(), descriptors_before);
}

} // namespace
