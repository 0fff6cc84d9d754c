// Installer pieces queued the way the shell queues page calls: the loop thread
// submits each call to the serial worker as it arrives, and the worker waits for
// that call's body, which finishes arriving on its own time. Bodies that complete
// out of order, on many threads, must still be stored in arrival order.

#include "main/command_dispatch.hpp"
#include "update/download_slot.hpp"
#include "update/update_directory.hpp"
#include "webshell/call_request.hpp"

// The worker is private to the web-view layer; this test drives it directly.
#include "core/serial_worker.hpp"

#include "support/fake_app_handle.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using webshell::Json;
using webshell::Outcome;

constexpr int pieces = 200;
constexpr int delivering_threads = 8;

std::string chunk_body(const std::string& bytes)
{
    std::string data = support::encode_base64(bytes);
    for (std::size_t at = 76; at < data.size(); at += 78) data.insert(at, "\r\n");
    return Json{{"args", {{"data", data}}}}.dump();
}

TEST(SerialWorker, PiecesWhoseBodiesArriveOutOfOrderAreStoredInCallOrder)
{
    support::TempDirectory tmp;
    // The user's temporary directory, where the update directory goes.
#ifdef _WIN32
    support::ScopedEnv tmpdir("TMP", tmp.path().string());
#else
    support::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
#endif
    support::FakeAppHandle app;
    app.state().manage(std::make_shared<kelva::DownloadSlot>());

    std::mt19937 random(7331);
    std::vector<std::string> bytes(pieces);
    std::string whole;
    std::vector<std::uint64_t> received_after;
    for (auto& piece : bytes) {
        piece.resize(random() % 2000);
        for (char& byte : piece) byte = static_cast<char>(random());
        whole += piece;
        received_after.push_back(whole.size());
    }
    const auto begun = kelva::dispatch_command(
        app, "kelva_update_begin", Json{{"filename", "big.AppImage"}, {"total", whole.size()}});
    ASSERT_TRUE(begun && begun->ok()) << (begun ? begun->value().dump() : "not served");

    std::vector<std::promise<std::string>> bodies(pieces);
    std::vector<std::optional<Outcome>> answers(pieces);
    {
        webshell::SerialWorker worker;
        for (int call = 0; call < pieces; ++call) {
            worker.submit([&app, &answers, call, body = bodies[call].get_future().share()] {
                auto request = webshell::parse_call_body(body.get());
                answers[call] = request ? kelva::dispatch_command(app, "kelva_update_chunk", request->args)
                                        : Outcome::error(request.error());
            });
        }
        std::vector<int> arrival(pieces);
        for (int call = 0; call < pieces; ++call) arrival[call] = call;
        std::shuffle(arrival.begin(), arrival.end(), random);
        std::vector<std::thread> deliverers;
        for (int t = 0; t < delivering_threads; ++t) {
            deliverers.emplace_back([&, t] {
                for (int k = t; k < pieces; k += delivering_threads) {
                    const int call = arrival[k];
                    bodies[call].set_value(chunk_body(bytes[call]));
                    std::this_thread::sleep_for(std::chrono::microseconds(call % 7 * 50));
                }
            });
        }
        for (auto& deliverer : deliverers) deliverer.join();
    } // the worker finishes every queued call before it goes

    for (int call = 0; call < pieces; ++call) {
        ASSERT_TRUE(answers[call].has_value()) << "call " << call << " never ran";
        ASSERT_TRUE(answers[call]->ok()) << "call " << call << ": " << answers[call]->error_text();
        EXPECT_EQ(answers[call]->value(), received_after[call]) << "call " << call;
    }
    EXPECT_EQ(kelva::update_directory_path(), tmp.path() / "kelva-update");
    EXPECT_EQ(support::read_file(kelva::update_directory_path() / "big.AppImage"), whole);

    const auto events = app.emitted();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(pieces));
    for (int call = 0; call < pieces; ++call) {
        EXPECT_EQ(events[call].payload.at("received"), received_after[call]) << "event " << call;
        EXPECT_EQ(events[call].payload.at("total"), whole.size());
    }
    EXPECT_EQ(events.back().payload.at("percent"), 100);
}

} // namespace
