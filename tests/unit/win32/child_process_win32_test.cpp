#include "os/child_process.hpp"
#include "os/system_programs.hpp"

#include "windows_test_support.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelva::test::ScratchDirectory;
using kelva::test::beside_test_program;

nlohmann::json run_echo(const std::vector<std::string>& argv, kelva::ChildOutput output = kelva::ChildOutput::inherit)
{
    ScratchDirectory scratch;
    const fs::path log = scratch.path() / L"argv.json";
    SetEnvironmentVariableW(L"KELVA_ARGV_LOG", log.c_str());
    const auto code = kelva::run_and_wait({argv, output});
    // A failed start leaves the system's code as the last error: kept for the failure's message.
    const DWORD start_error = GetLastError();
    SetEnvironmentVariableW(L"KELVA_ARGV_LOG", nullptr);
    if (!code) return {{"exit", nullptr}, {"last_error", start_error}};
    std::ifstream in(log, std::ios::binary);
    if (!in) return {{"exit", *code}};
    nlohmann::json report = nlohmann::json::parse(in);
    report["exit"] = *code;
    return report;
}

std::string echo_program() { return kelva::test::utf8_path(beside_test_program(L"argv_echo.exe")); }

// Both readers of a command line give back exactly the list we started with.
TEST(ChildProcessWin32, HardArgumentsArriveUnchanged)
{
    const std::vector<std::string> hard{
        "",
        "plain",
        "two words",
        "\"",
        "\"\"",
        "say \"hi\"",
        "a\\b",
        "trailing\\",
        "trailing two\\\\",
        "\\\\server\\share\\",
        "C:\\Program Files\\x\\",
        "\\\"",
        "\\\\\"",
        "%PATH%",
        "^&|<>()",
        "tab\there",
        "line\nfeed",
        "vertical\vtab",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "/S",
    };
    std::vector<std::string> argv{echo_program()};
    argv.insert(argv.end(), hard.begin(), hard.end());
    const nlohmann::json report = run_echo(argv);
    ASSERT_EQ(report["exit"], static_cast<int>(hard.size())) << report.dump();
    for (const char* reader : {"runtime", "command_line"}) {
        const auto got = report[reader].get<std::vector<std::string>>();
        ASSERT_EQ(got.size(), argv.size()) << reader << ": " << report.dump();
        for (std::size_t i = 1; i < argv.size(); ++i) EXPECT_EQ(got[i], argv[i]) << reader << " argument " << i;
    }
}

TEST(ChildProcessWin32, ProgramPathWithSpacesAndNonAscii)
{
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / L"Program Files \u00E9";
    fs::create_directory(folder);
    const fs::path copy = folder / L"echo \u20AC.exe";
    fs::copy_file(beside_test_program(L"argv_echo.exe"), copy);
    const nlohmann::json report = run_echo({kelva::test::utf8_path(copy), "/S", "/UPDATE", "/R"});
    ASSERT_EQ(report["exit"], 3) << report.dump();
    EXPECT_EQ(report["command_line"][0], kelva::test::utf8_path(copy));
    EXPECT_EQ(report["runtime"], (nlohmann::json{kelva::test::utf8_path(copy), "/S", "/UPDATE", "/R"}));
}

// Handles of ours, even inheritable ones, never reach the child.
TEST(ChildProcessWin32, NoHandleOfOursIsInherited)
{
    ScratchDirectory scratch;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW((scratch.path() / L"secret.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string probe = "--probe=" + std::to_string(reinterpret_cast<std::uintptr_t>(file));
    for (auto output : {kelva::ChildOutput::inherit, kelva::ChildOutput::null_device}) {
        const nlohmann::json report = run_echo({echo_program(), probe}, output);
        ASSERT_EQ(report["exit"], 1) << report.dump();
        for (const auto& open : report["open_probes"])
            EXPECT_EQ(open.get<std::string>().find("secret.txt"), std::string::npos) << report.dump();
    }
    CloseHandle(file);
}

TEST(ChildProcessWin32, FailedStartsSayWhy)
{
    ScratchDirectory scratch;
    const fs::path missing = scratch.path() / L"missing.exe";
    auto failure = kelva::start_detached({{kelva::test::utf8_path(missing), "/S"}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("failed to start " + kelva::test::utf8_path(missing) + ": ")) << *failure;
    EXPECT_GT(failure->size(), ("failed to start " + kelva::test::utf8_path(missing) + ": ").size());

    const fs::path garbage = scratch.path() / L"garbage.exe";
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
    failure = kelva::start_detached({{kelva::test::utf8_path(garbage)}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("failed to start ")) << *failure;

    failure = kelva::start_detached({{"C:\\a\"b.exe"}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("failed to start C:\\a\"b.exe: ")) << *failure;

    EXPECT_FALSE(kelva::run_and_wait({{kelva::test::utf8_path(missing)}, kelva::ChildOutput::inherit}));
}

// A bare name is found in PATH's absolute directories, never in the current one.
TEST(ChildProcessWin32, BareNamesComeFromPathOnly)
{
    ScratchDirectory scratch;
    fs::copy_file(beside_test_program(L"argv_echo.exe"), scratch.path() / L"kelva-echo.exe");
    kelva::test::ScopedEnvironment path(L"PATH", L"relative;" + scratch.path().wstring());
    EXPECT_EQ(run_echo({"kelva-echo", "x"})["exit"], 1);

    kelva::test::ScopedEnvironment relative_only(L"PATH", L".;relative");
    kelva::test::ScopedCurrentDirectory here(scratch.path());
    auto failure = kelva::start_detached({{"kelva-echo"}, kelva::ChildOutput::null_device});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("failed to start kelva-echo: ")) << *failure;
}

TEST(ChildProcessWin32, DetachedStartsLeaveNoHandleBehind)
{
    ScratchDirectory scratch;
    SetEnvironmentVariableW(L"KELVA_ARGV_LOG", (scratch.path() / L"detached.json").c_str());
    ASSERT_FALSE(kelva::start_detached({{echo_program(), "warm-up"}, kelva::ChildOutput::null_device}));
    DWORD before = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(kelva::start_detached({{echo_program(), "x"}, kelva::ChildOutput::null_device}));
        ASSERT_TRUE(kelva::start_detached({{"C:\\no\\such\\program.exe"}, kelva::ChildOutput::null_device}));
    }
    DWORD after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    SetEnvironmentVariableW(L"KELVA_ARGV_LOG", nullptr);
    EXPECT_EQ(after, before);
}

} // namespace

namespace {

TEST(SystemProgramsWin32, PackagesAreInstalledByTheSystemDirectorysMsiexec)
{
    wchar_t system[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
    const std::string program = kelva::package_installer_program();
    EXPECT_EQ(program, kelva::test::utf8_path(std::filesystem::path(std::wstring(system, length)) / L"msiexec.exe"));
    EXPECT_TRUE(std::filesystem::exists(webshell::wide(program))) << program;
}

} // namespace
