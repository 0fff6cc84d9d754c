#include "main/generated_context.hpp"
#include "win32/w32_call_gate.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The host build's generator writes one source; the Windows build compiles
// it, and the policy inside judges calls the same way there.
TEST(GeneratedContextWin32, IdentityAndPolicyAsOnLinux)
{
    const webshell::AppContext& context = kelva::generated::app_context();
    EXPECT_EQ(context.identity.identifier, "io.kelva.desktop.workspace-admin");
    EXPECT_EQ(context.identity.version, "1.0.0");
    EXPECT_EQ(context.window_icon.width, 32);
    EXPECT_EQ(context.window_icon.pixels.size(), 32u * 32u * 4u);
    EXPECT_FALSE(kelva::generated::bridge_script().empty());

    const auto verdict = [&](const char* origin, const char* window) {
        return webshell::judge_intercepted_call(
                   context.policy, context.page_names, {"kelva-ipc://localhost/tts_speak", "POST", origin, window})
            .kind;
    };
    using Kind = webshell::GateVerdict::Kind;
    EXPECT_EQ(verdict("https://panel.kelva.io", "main"), Kind::admitted);
    EXPECT_EQ(verdict("https://x.kelva.io", "main"), Kind::admitted);
    EXPECT_EQ(verdict("kelva-app://localhost", "main"), Kind::admitted);
    EXPECT_EQ(verdict("https://evilkelva.io", "main"), Kind::answer_now);
    EXPECT_EQ(verdict("http://panel.kelva.io", "main"), Kind::answer_now);
    EXPECT_EQ(verdict("https://panel.kelva.io", "other"), Kind::answer_now);
}

// The resources linked into the program read back as the system reads them.
TEST(GeneratedContextWin32, VersionResourceMatchesTheManifest)
{
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, block.data()));
    wchar_t* version = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\\\StringFileInfo\\\\040904b0\\\\ProductVersion",
                               reinterpret_cast<void**>(&version), &length));
    EXPECT_EQ(std::wstring(version), L"1.0.0");
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr) << "no manifest";
}

// What the system's loader read from the linked manifest: per-monitor (v2) DPI
// awareness before the first window, whether or not the host asks again. (The
// awareness in effect tells nothing here: Wine reports per-monitor without it.)
TEST(GeneratedContextWin32, LinkedManifestAsksForPerMonitorDpiAwareness)
{
    const auto setting = [](const wchar_t* space, const wchar_t* name) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, nullptr, space, name, value, std::size(value), &written)) return std::wstring(L"<none>");
        return std::wstring(value);
    };
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), L"PerMonitorV2");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
}

} // namespace
