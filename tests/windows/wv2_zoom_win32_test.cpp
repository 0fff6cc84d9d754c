// Zoom per origin in the Windows binding, through the vendor header's
// controller and view interfaces, kept in the user's local application data.

#include "core/zoom_levels.hpp"
#include "win32/w32_user_data_folder.hpp"
#include "win32/w32_zoom_store.hpp"
#include "win32/wv2_zoom.hpp"
#include "wv2_fake_webview.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using kelva::test::FakeController;
using kelva::test::FakeWebView;

class ZoomByOrigin : public testing::Test {
protected:
    ZoomByOrigin()
    {
        folder = fs::path(*webshell::application_folder(identifier));
        fs::remove_all(folder);
    }
    ~ZoomByOrigin() override { fs::remove_all(folder); }

    std::string kept_file() const
    {
        std::ifstream in(folder / "zoom-levels", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs this thread's messages until `done` or 5 s.
    template <class Done>
    static bool pump_until(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        MSG message;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    const std::string identifier = "io.kelva.test.zoom-" + std::to_string(GetCurrentProcessId());
    const std::string panel = "https://panel.kelva.io";
    fs::path folder;
};

// Each document shows its origin's level, from another view of the origin or
// the kept file; a level the user sets goes to the origin's other views and is
// kept, in the Linux file's form, once it settles (at once when its window
// goes); pages without an origin (the error page) show the default and keep nothing.
TEST_F(ZoomByOrigin, LevelsFollowTheOriginAndAreKeptAcrossStarts)
{
    webshell::store_zoom(identifier, panel, 1.25);
    FakeController first_controller, second_controller;
    FakeWebView first, second;
    webshell::keep_zoom_by_origin(&first_controller, &first, identifier);
    webshell::keep_zoom_by_origin(&second_controller, &second, identifier);

    first.load(L"https://panel.kelva.io/app");
    EXPECT_EQ(first_controller.zoom, 1.25);
    second.load(L"https://other.example/x");
    EXPECT_EQ(second_controller.zoom, 1.0);
    second.load(L"https://panel.kelva.io/other#z");
    EXPECT_EQ(second_controller.zoom, 1.25);

    first_controller.put_ZoomFactor(1.5); // the user's, as the runtime reports it
    EXPECT_EQ(second_controller.zoom, 1.5) << "the origin's other view did not follow";
    EXPECT_EQ(webshell::stored_zoom(identifier, panel), 1.25) << "kept before the level settled";
    ASSERT_TRUE(pump_until([&] { return webshell::stored_zoom(identifier, panel) == 1.5; }));
    EXPECT_EQ(kept_file(), webshell::format_zoom_levels({{panel, 1.5}}));

    first.load(L"about:blank");
    EXPECT_EQ(first_controller.zoom, 1.0);
    EXPECT_EQ(second_controller.zoom, 1.5);
    first_controller.put_ZoomFactor(2.0);
    EXPECT_EQ(second_controller.zoom, 1.5) << "a page without an origin moved the origin's views";

    second_controller.put_ZoomFactor(1.75);
    webshell::forget_zoom_of(&second_controller);
    EXPECT_EQ(webshell::stored_zoom(identifier, panel), 1.75) << "a closed window's level was lost";
    webshell::forget_zoom_of(&first_controller);

    FakeController next_controller;
    FakeWebView next;
    webshell::keep_zoom_by_origin(&next_controller, &next, identifier);
    next.load(L"https://panel.kelva.io/");
    EXPECT_EQ(next_controller.zoom, 1.75);
    webshell::forget_zoom_of(&next_controller);
}

// A file that is not ours (too large, not our lines) gives the default.
TEST_F(ZoomByOrigin, AFileThatIsNotOursGivesTheDefault)
{
    fs::create_directories(folder);
    for (const std::string& text : {std::string(300 * 1024, 'x'), std::string("https://panel.kelva.io nan\n"),
                                    std::string("https://panel.kelva.io 1e9\n")}) {
        std::ofstream(folder / "zoom-levels", std::ios::binary) << text;
        EXPECT_EQ(webshell::stored_zoom(identifier, panel), 1.0) << text.substr(0, 40);
    }
    std::ofstream(folder / "zoom-levels", std::ios::binary) << "https://panel.kelva.io 1.1\n";
    EXPECT_EQ(webshell::stored_zoom(identifier, panel), 1.1);
}

} // namespace
