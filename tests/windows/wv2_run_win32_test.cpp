// The binding's whole run, with the vendor's loader replaced by a stand-in
// beside the test program: what the runtime answers decides how run() ends.

#include "main/generated_context.hpp"
#include "win32/w32_single_instance.hpp"
#include "second_start.hpp"
#include "win32/windows_test_support.hpp"
#include "wv2_fake_webview.hpp"
#include "wv2_fakes.hpp"

#include "webshell/builder.hpp"
#include "webshell/wide_text_win32.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using StandIn = void (*)(ICoreWebView2Environment*, HRESULT);

StandIn stand_in()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    HMODULE module = LoadLibraryW((folder + L"WebView2Loader.dll").c_str());
    if (module == nullptr) return nullptr;
    return reinterpret_cast<StandIn>(reinterpret_cast<void*>(GetProcAddress(module, "stand_in_environment")));
}

// A view that cannot be made is a failed start the shell reports, never an
// exit as a success; the reason carries the runtime's code.
TEST(BindingRun, AViewOrEnvironmentTheRuntimeRefusesEndsTheRunWithItsCode)
{
    const StandIn give = stand_in();
    ASSERT_NE(give, nullptr) << "the stand-in loader is not beside the test program";
    const struct {
        const char* name;
        HRESULT environment;
        std::optional<HRESULT> controller;
        webshell::ErrorCode code;
        const char* message_part;
    } cases[] = {
        {"controller refused", S_OK, E_ACCESSDENIED, webshell::ErrorCode::platform_failure,
         "the web view of main could not be made (0x80070005)"},
        {"controller gone", S_OK, HRESULT(0x8007139F), webshell::ErrorCode::platform_failure, "0x8007139F"},
        {"environment refused", E_ACCESSDENIED, std::nullopt, webshell::ErrorCode::platform_failure,
         "0x80070005"},
        {"runtime absent", HRESULT(0x80070002), std::nullopt, webshell::ErrorCode::web_runtime_missing,
         "0x80070002"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        kelva::test::FakeEnvironment environment;
        environment.controller_result = row.controller;
        give(&environment, row.environment);
        bool window_made = false;
        webshell::Builder builder;
        builder.setup([&](webshell::App& app) -> std::expected<void, std::string> {
            webshell::WindowOptions options;
            options.label = "main";
            options.content = {webshell::WindowContent::Kind::external, "https://panel.kelva.io/app"};
            auto made = app.create_window(options);
            window_made = made.has_value();
            return made;
        });
        const auto ran = builder.run(kelva::generated::app_context());
        give(nullptr, E_FAIL);
        kelva::test::FakeEnvironment::answering = nullptr;
        ASSERT_FALSE(ran) << "ended as a success with " << *ran;
        EXPECT_EQ(ran.error().code, row.code) << ran.error().message;
        EXPECT_NE(ran.error().message.find(row.message_part), std::string::npos) << ran.error().message;
        if (row.controller) {
            EXPECT_TRUE(window_made);
            EXPECT_EQ(environment.controllers_asked, 1);
        }
    }
}

// Runs `step` every 10 ms on the loop of run(), until it says done.
struct Driver {
    static inline std::function<bool()> step;
    static void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        if (step && step()) {
            KillTimer(nullptr, timer);
            step = nullptr;
        }
    }
};

// The runtime's browser process ending kills every view of its environment.
// The window gets a new environment and controller, the page API and the
// bridge before the first navigation, and the address its user was on; the
// old controller is closed and let go; the report of another dead view is
// the same end, not another. The third end within a minute gives the error
// page, and when no environment can be made the run ends with the
// platform's failure.
TEST(BindingRun, ABrowserThatEndsIsMadeAgainInTheSameWindow)
{
    const StandIn give = stand_in();
    ASSERT_NE(give, nullptr) << "the stand-in loader is not beside the test program";
    constexpr std::size_t made = 4;
    kelva::test::FakeEnvironment environments[made];
    kelva::test::FakeController controllers[made];
    kelva::test::FakeWebView views[made];
    for (std::size_t i = 0; i < made; ++i) {
        controllers[i].webview = &views[i];
        environments[i].controller_result = S_OK;
        environments[i].controllers = {&controllers[i]};
    }
    give(&environments[0], S_OK);
    const std::wstring reports = L"https://panel.kelva.io/app/reports";
    const auto registered = [&](std::size_t i) { return !views[i].scripts.empty(); };
    const auto finish_scripts = [&](std::size_t i) {
        for (std::size_t n = 0; n < views[i].scripts.size(); ++n) views[i].finish_script(n, S_OK);
    };
    std::size_t round = 0;
    std::vector<std::string> problems;
    const auto check = [&](bool fine, const std::string& what) {
        if (!fine) problems.push_back("round " + std::to_string(round) + ": " + what);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    webshell::App* running = nullptr;
    Driver::step = [&] {
        if (std::chrono::steady_clock::now() > deadline) {
            check(false, "timed out");
            running->exit(99);
            return true;
        }
        if (round >= made || !registered(round)) return false;
        const std::size_t i = round;
        check(views[i].navigations.empty() && views[i].shown_html.empty(), "a document before the scripts");
        check(views[i].scripts.size() == views[0].scripts.size() && views[i].scripts[0] == views[0].scripts[0],
              "the page API and the bridge not registered again");
        finish_scripts(i);
        check(views[i].scripts_done_at_navigation == views[i].scripts.size() || i == 3, "navigated too early");
        if (i > 0) {
            check(controllers[i - 1].closed == 1, "the dead controller was not closed");
            check(controllers[i - 1].held == 0, "the dead controller is still held");
            check(environments[i].controllers_asked == 1, "no controller from the new environment");
        }
        if (i < 3) {
            const std::wstring expected = i == 0 ? L"https://panel.kelva.io/app" : reports;
            check(views[i].navigations == std::vector<std::wstring>{expected}, "not back at the user's address");
            views[i].change_source(reports);
            views[i].complete(TRUE);
            // The keys on the new controller.
            kelva::test::FakeKeyArgs f5;
            check(controllers[i].key_pressed != nullptr, "no keys on the controller");
            if (controllers[i].key_pressed) controllers[i].key_pressed->Invoke(&controllers[i], &f5);
            check(views[i].reloads == 1, "F5 did not reload");
            give(&environments[i + 1], S_OK);
        } else {
            check(views[i].navigations.empty(), "the third end within a minute loaded the page again");
            const std::string page = views[i].shown_html.empty() ? "" : webshell::narrow(views[i].shown_html[0]);
            check(page.find("data-kind=\"crashed\"") != std::string::npos, "no error page for the crash");
            check(page.find("https://panel.kelva.io/app/reports") != std::string::npos, "the error page lost the address");
            give(nullptr, E_ACCESSDENIED);
        }
        views[i].process_ends(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        // Every view of the browser reports its end; the earlier ones are closed already.
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            views[earlier].process_ends(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        ++round;
        return round == made;
    };
    webshell::Builder builder;
    builder.setup([&](webshell::App& app) -> std::expected<void, std::string> {
        running = &app;
        webshell::WindowOptions options;
        options.label = "main";
        options.content = {webshell::WindowContent::Kind::external, "https://panel.kelva.io/app"};
        options.top_frame_scripts = {"bridge();"};
        SetTimer(nullptr, 0, 10, &Driver::tick);
        return app.create_window(options);
    });
    const auto ran = builder.run(kelva::generated::app_context());
    Driver::step = nullptr;
    give(nullptr, E_FAIL);
    kelva::test::FakeEnvironment::answering = nullptr;
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    EXPECT_EQ(round, made);
    for (std::size_t i = 0; i < made; ++i) EXPECT_EQ(environments[i].controllers_asked, 1) << i;
    ASSERT_FALSE(ran) << "ended as a success with " << *ran;
    EXPECT_EQ(ran.error().code, webshell::ErrorCode::platform_failure);
    EXPECT_NE(ran.error().message.find("environment: 0x80070005"), std::string::npos) << ran.error().message;
}

// A start while the program's instance is held elsewhere (here by this
// process, as the first start would) hands over and ends as a success,
// before any environment, window or user data folder is made.
TEST(BindingRun, AStartWhileTheInstanceIsHeldHandsOverAndEndsWithZero)
{
    const StandIn give = stand_in();
    ASSERT_NE(give, nullptr) << "the stand-in loader is not beside the test program";
    const auto& context = kelva::generated::app_context();
    bool presented = false;
    auto first = webshell::SingleInstance::claim(std::string(context.identity.identifier),
                                                 [&presented] { presented = true; });
    ASSERT_NE(first, nullptr);
    kelva::test::FakeEnvironment environment;
    give(&environment, S_OK);
    bool set_up = false;
    webshell::Builder builder;
    builder.setup([&](webshell::App&) -> std::expected<void, std::string> {
        set_up = true;
        return {};
    });
    const auto ran = builder.run(context);
    give(nullptr, E_FAIL);
    kelva::test::FakeEnvironment::answering = nullptr;
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(*ran, 0);
    EXPECT_FALSE(set_up) << "the second start went on to run";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG message;
    while (!presented && std::chrono::steady_clock::now() < deadline) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(presented) << "the first was not asked to present its window";
}

// The program's own top-level window on this thread.
HWND window_of_this_thread()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) {
            wchar_t name[64];
            if (GetClassNameW(window, name, 64) == 0 || std::wstring(name) != L"webshell.window") return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}


// A later start reaches the running program, which brings its window back:
// a minimized window is restored, and one behind another program's window
// comes to the front.
TEST(BindingRun, ASecondStartBringsTheRunningWindowBack)
{
    const StandIn give = stand_in();
    ASSERT_NE(give, nullptr) << "the stand-in loader is not beside the test program";
    const auto& context = kelva::generated::app_context();
    kelva::test::FakeWebView webview;
    kelva::test::FakeController controller;
    controller.webview = &webview;
    kelva::test::FakeEnvironment environment;
    environment.controller_result = S_OK;
    environment.controllers = {&controller};
    give(&environment, S_OK);

    struct Round {
        DWORD second_start = static_cast<DWORD>(-1);
        bool restored = false;
        bool in_front = false;
    } minimized, behind;
    HWND window = nullptr;
    HWND other = nullptr; // stands for another program's window
    std::thread later;
    webshell::Builder builder;
    builder.setup([&](webshell::App& app) -> std::expected<void, std::string> {
        webshell::WindowOptions options;
        options.label = "main";
        options.content = {webshell::WindowContent::Kind::external, "https://panel.kelva.io/app"};
        if (auto made = app.create_window(options); !made) return made;
        window = window_of_this_thread();
        other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr || other == nullptr) return std::unexpected("no window of the program");
        ShowWindow(window, SW_MINIMIZE);
        later = std::thread([&, &app = app] {
            // The hand-over is a posted message: the window comes back once the first has run it.
            auto await = [&](auto done) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!done() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            };
            auto start = [&](Round& round, auto done) {
                round.second_start = kelva::test::start_again(webshell::wide(context.identity.identifier));
                await(done);
                round.restored = !IsIconic(window);
                round.in_front = GetForegroundWindow() == window;
            };
            start(minimized, [&] { return !IsIconic(window) && GetForegroundWindow() == window; });
            SetForegroundWindow(other);
            await([&] { return GetForegroundWindow() == other; });
            start(behind, [&] { return GetForegroundWindow() == window; });
            app.exit(0);
        });
        return {};
    });
    const auto ran = builder.run(context);
    if (later.joinable()) later.join();
    if (other != nullptr) DestroyWindow(other);
    give(nullptr, E_FAIL);
    kelva::test::FakeEnvironment::answering = nullptr;
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(*ran, 0);
    for (const Round* round : {&minimized, &behind}) {
        SCOPED_TRACE(round == &minimized ? "minimized" : "behind another window");
        EXPECT_EQ(round->second_start, 0u) << "the second start did not hand over";
        EXPECT_TRUE(round->restored) << "the window stayed minimized";
        EXPECT_TRUE(round->in_front) << "the window was not brought to the front";
    }
}

// The program's own exit, asked while the user's close waits for the page's
// answer, ends the run with its code: the window's question holds nothing.
TEST(BindingRun, AnExitIsNeverHeldByTheUsersCloseWaitingForThePage)
{
    const StandIn give = stand_in();
    ASSERT_NE(give, nullptr) << "the stand-in loader is not beside the test program";
    kelva::test::FakeWebView webview;
    kelva::test::FakeController controller;
    controller.webview = &webview;
    kelva::test::FakeEnvironment environment;
    environment.controller_result = S_OK;
    environment.controllers = {&controller};
    give(&environment, S_OK);

    static struct {
        webshell::App* app = nullptr;
        HWND window = nullptr;
        bool held = false; // the window stayed for the page's answer
    } run;
    run = {};
    webshell::Builder builder;
    builder.setup([&](webshell::App& app) -> std::expected<void, std::string> {
        webshell::WindowOptions options;
        options.label = "main";
        options.content = {webshell::WindowContent::Kind::external, "https://panel.kelva.io/app"};
        if (auto made = app.create_window(options); !made) return made;
        run.app = &app;
        run.window = window_of_this_thread();
        // After the runtime's answer with the view (a timer of no delay), in the run's loop.
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            SendMessageW(run.window, WM_CLOSE, 0, 0);
            run.held = IsWindow(run.window) != FALSE;
            run.app->exit(7);
        });
        return {};
    });
    const auto ran = builder.run(kelva::generated::app_context());
    give(nullptr, E_FAIL);
    kelva::test::FakeEnvironment::answering = nullptr;
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(*ran, 7);
    EXPECT_TRUE(run.held) << "the user's close did not wait for the page";
    ASSERT_EQ(webview.navigations.size(), 1u) << "the page was not asked";
    EXPECT_TRUE(webview.navigations[0].starts_with(L"about:blank#"));
    EXPECT_FALSE(IsWindow(run.window));
    EXPECT_EQ(controller.closed, 1);
}

} // namespace
