// The binding's whole run, with the vendor's loader replaced by a stand-in
// beside the test program: what the runtime answers decides how run() ends.

#include "main/generated_context.hpp"
#include "win32/w32_single_instance.hpp"
#include "wv2_fakes.hpp"

#include "webshell/builder.hpp"

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace
