// The shell's start on a system without the WebView2 Runtime (Wine has none):
// with the vendor's loader beside the program and with no loader at all, the
// user gets the notice in a message box and on standard error, the program
// ends with 1, and nothing was written for the application.

#include "main/generated_context.hpp"
#include "main/web_runtime_missing.hpp"
#include "win32/windows_test_support.hpp"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    // Starts at 0 while the tests expect 1, so a program that never started fails that check as
    // well.
    DWORD exit_code = 0;
    std::string standard_error;
    std::string box_text; // empty: no box came
};

std::wstring local_app_data()
{
    PWSTR base = nullptr;
    // DONT_VERIFY gives the path without checking that the folder is there. The string is the
    // caller's to free, and a failed call leaves null, which becomes an empty text here.
    SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &base);
    std::wstring folder = base != nullptr ? base : L"";
    CoTaskMemFree(base);
    return folder;
}

std::string without_carriage_returns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// Travels through EnumWindows as its LPARAM: `process` goes in, `found` comes back and stays null
// when no window matches.
struct BoxSearch {
    DWORD process;
    HWND found;
};

// Called for one top-level window after another until it returns FALSE. #32770 is the system's
// dialog class, which message boxes use; the process check keeps other programs' dialogs out.
BOOL CALLBACK find_box(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<BoxSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    if (owner == search->process && std::wstring(class_name) == L"#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts `program`, reads the message box it shows and presses its button.
ProgramRun run_until_box(const fs::path& program, const fs::path& working)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    // The pipe was made with both ends inheritable; the child is to get the writing end only.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end;
    startup.hStdOutput = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // A separate string, because CreateProcessW may write into the command line it is given.
    std::wstring command = L"\"" + program.wstring() + L"\"";
    const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        working.c_str(), &startup, &process);
    // The child has its own inherited copy. With this one closed, peeking fails once the last
    // writer is gone and the pipe is empty, which ends the loop in drain.
    CloseHandle(write_end);
    ProgramRun run;
    if (!started) {
        ADD_FAILURE() << "the program did not start: " << GetLastError();
        CloseHandle(read_end);
        return run;
    }
    // Read as it comes, never blocking: Wine's helper processes may hold the
    // pipe's other end after the program ended.
    std::string output;
    // Asks only for bytes already waiting, so ReadFile returns at once: 5000 waiting bytes come as
    // 4096 and then 904. Called throughout the wait, it also keeps the program from stalling on a
    // full pipe.
    const auto drain = [&] {
        DWORD available = 0;
        while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char piece[4096];
            DWORD got = 0;
            if (!ReadFile(read_end, piece, std::min<DWORD>(available, sizeof piece), &got, nullptr) || got == 0) break;
            output.append(piece, got);
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The wait is also the pause between two looks for the box, 100 milliseconds.
    while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
        drain();
        BoxSearch search{process.dwProcessId, nullptr};
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
        // Once the text is stored the box is left alone, so the button is pressed a single time.
        if (search.found != nullptr && run.box_text.empty()) {
            // The box may be found before its text is in: pressed only once read.
            wchar_t text[4096] = {};
            // 0xFFFF is the id of the control that holds a message box's text.
            GetDlgItemTextW(search.found, 0xFFFF, text, 4096);
            run.box_text = webshell::utf16_to_utf8(std::u16string(text, text + wcslen(text)));
            // Posted and not sent, so this loop does not wait for the other process to handle it.
            if (!run.box_text.empty()) PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end";
            // The next wait then sees the process ended and leaves the loop; 99 becomes the exit
            // code, so the check for 1 fails too.
            TerminateProcess(process.hProcess, 99);
        }
    }
    // Picks up what was written between the last look and the end of the process.
    drain();
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(read_end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.standard_error = output;
    return run;
}

// The parameter says whether the vendor's loader is copied beside the program.
class WebRuntimeMissing : public testing::TestWithParam<bool> {};

TEST_P(WebRuntimeMissing, TellsTheUserAndEndsWithOne)
{
    // The variable turns the skip off, so where window tests are required a missing display cannot
    // pass unnoticed.
    if (std::getenv("KELVA_WINDOW_TESTS_REQUIRED") == nullptr && GetSystemMetrics(SM_CXSCREEN) == 0)
        GTEST_SKIP() << "no display for the message box";
    const fs::path built(KELVA_PROGRAM_FILE);
    ASSERT_TRUE(fs::exists(built)) << kelva::test::utf8_path(built);
    kelva::test::ScratchDirectory folder;
    // Run from a copy in an empty folder, since the loader lies beside the built program and would
    // be found there in the case without one.
    const fs::path program = folder.path() / built.filename();
    fs::copy_file(built, program);
    const bool with_loader = GetParam();
    if (with_loader) fs::copy_file(built.parent_path() / L"WebView2Loader.dll", folder.path() / L"WebView2Loader.dll");

    const fs::path data = fs::path(local_app_data()) /
                          webshell::wide(kelva::generated::app_context().identity.identifier);
    // Must hold before the run, or the check afterwards could not tell old data from new. The test
    // stops here and does not delete a folder it did not make.
    ASSERT_FALSE(fs::exists(data)) << "left by an earlier run: " << kelva::test::utf8_path(data);

    const ProgramRun run = run_until_box(program, folder.path());
    const std::string notice = kelva::web_runtime_missing_text();
    EXPECT_EQ(run.exit_code, 1u);
    // Standard error is in text mode: each line ends in CR LF there.
    EXPECT_EQ(without_carriage_returns(run.standard_error), notice);
    EXPECT_EQ(without_carriage_returns(run.box_text), notice);
    EXPECT_NE(notice.find(std::string(kelva::web_runtime_address)), std::string::npos);
    EXPECT_FALSE(fs::exists(data)) << "written although the runtime is missing";
    // Nothing beside the program either: just what the test put there.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, with_loader ? 2u : 1u);
}

// The names replace the plain indexes, so a failure reads
// Loader/WebRuntimeMissing.TellsTheUserAndEndsWithOne/NoLoader.
INSTANTIATE_TEST_SUITE_P(Loader, WebRuntimeMissing, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VendorLoaderBeside" : "NoLoader"; });

#ifdef KELVA_INSTALLER_FILE
fs::path known_folder(REFKNOWNFOLDERID id)
{
    PWSTR base = nullptr;
    SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &base);
    fs::path folder = base != nullptr ? base : L"";
    CoTaskMemFree(base);
    return folder;
}

// `action` is /i to install or /x to remove; /qn shows no windows, so nothing waits for a click.
// Gives msiexec's exit code, 0 for success, or the system's error when it could not be started.
DWORD run_msiexec(const std::wstring& action, const fs::path& package)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\msiexec.exe";
    std::wstring command = L"\"" + program + L"\" " + action + L" \"" + package.wstring() + L"\" /qn";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return GetLastError();
    // After two minutes the wait gives up; a process still running then reports 259
    // (STILL_ACTIVE), which the callers' check for 0 refuses.
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The uninstall entry of the product, wherever this system keeps per-user ones.
std::optional<std::wstring> uninstall_command(const std::wstring& product)
{
    // The user's own entries are searched first, then the machine's; a root without the key is
    // passed over.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY entries = nullptr;
        if (RegOpenKeyExW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ, &entries) !=
            ERROR_SUCCESS)
            continue;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            // Set anew for every entry, because the call overwrites it with the length of the name
            // it found.
            DWORD length = 256;
            if (RegEnumKeyExW(entries, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            wchar_t value[512] = {};
            DWORD bytes = sizeof value;
            // An entry without a display name is skipped like one of another product.
            if (RegGetValueW(entries, name, L"DisplayName", RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS ||
                product != value)
                continue;
            // The first read left the size of the display name in `bytes` and the name itself in
            // `value`. Both are reset, so an entry without an uninstall command gives an empty
            // text and not the product's name.
            bytes = sizeof value;
            value[0] = 0;
            RegGetValueW(entries, name, L"UninstallString", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                         value, &bytes);
            RegCloseKey(entries);
            return std::wstring(value);
        }
        RegCloseKey(entries);
    }
    return std::nullopt;
}

// The shell's package as a user installs it: the program, the loader and its
// licence in the user's programs folder, a Start-menu shortcut, an uninstall
// entry; the installed program reaches the notice; uninstalling leaves nothing.
TEST(InstalledShell, InstallsStartsAndUninstallsWithoutTrace)
{
    if (std::getenv("KELVA_WINDOW_TESTS_REQUIRED") == nullptr && GetSystemMetrics(SM_CXSCREEN) == 0)
        GTEST_SKIP() << "no display for the message box";
    const fs::path package(KELVA_INSTALLER_FILE);
    const std::wstring product = KELVA_INSTALLED_NAME;
    const fs::path programs = known_folder(FOLDERID_LocalAppData) / L"Programs";
    const fs::path folder = programs / product;
    const fs::path shortcut = known_folder(FOLDERID_Programs) / (product + L".lnk");
    // The installer may have to create this folder itself; only then must uninstalling remove it
    // again.
    const bool programs_existed = fs::exists(programs);
    // Stops before anything is installed, so the /x below cannot remove a copy that was there
    // before the test.
    ASSERT_FALSE(fs::exists(folder)) << "installed before the test";
    ASSERT_FALSE(uninstall_command(product));

    ASSERT_EQ(run_msiexec(L"/i", package), 0u);
    const fs::path program = folder / (std::wstring(KELVA_INSTALLED_PROGRAM) + L".exe");
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_TRUE(fs::is_regular_file(folder / L"WebView2Loader.dll"));
    EXPECT_TRUE(fs::is_regular_file(folder / L"WebView2Loader-LICENSE.txt"));
    EXPECT_TRUE(fs::is_regular_file(shortcut)) << kelva::test::utf8_path(shortcut);
    const auto uninstall = uninstall_command(product);
    ASSERT_TRUE(uninstall) << "no uninstall entry";
    // /X is msiexec's switch for removal, and the brace opens the product code after it.
    EXPECT_NE(uninstall->find(L"/X{"), std::wstring::npos);

    const ProgramRun run = run_until_box(program, folder);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(without_carriage_returns(run.box_text), kelva::web_runtime_missing_text());

    ASSERT_EQ(run_msiexec(L"/x", package), 0u);
    EXPECT_FALSE(fs::exists(folder)) << "left behind: " << kelva::test::utf8_path(folder);
    EXPECT_FALSE(fs::exists(shortcut));
    if (!programs_existed) {
        EXPECT_FALSE(fs::exists(programs));
    }
    // The entry must be gone from both roots, as uninstall_command looks through both.
    EXPECT_FALSE(uninstall_command(product));
}
#endif

} // namespace
