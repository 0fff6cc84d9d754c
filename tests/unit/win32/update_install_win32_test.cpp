#include "os/child_process.hpp"
#include "update/download_slot.hpp"
#include "update/update_commands.hpp"

#include "support/fake_app_handle.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelva::test::ScopedEnvironment;
using kelva::test::ScratchDirectory;

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> wait_for_file(const fs::path& path, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        if (fs::exists(path, error) && fs::file_size(path, error) > 0) {
            std::this_thread::sleep_for(100ms); // let the writer close it
            return file_bytes(path);
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

class UpdateInstallWin32 : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    ScopedEnvironment tmp{L"TMP", scratch.path().wstring()};
    ScopedEnvironment temp{L"TEMP", scratch.path().wstring()};
    support::FakeAppHandle app;
    kelva::DownloadSlot slot;

    std::string download(const std::string& name, const std::string& bytes)
    {
        const auto begun = kelva::kelva_update_begin(slot, name, bytes.size());
        EXPECT_TRUE(begun.ok()) << begun.error_text();
        const auto stored = kelva::kelva_update_chunk_bytes(app, slot, bytes);
        EXPECT_TRUE(stored.ok()) << stored.error_text();
        return begun.ok() ? begun.value().get<std::string>() : std::string();
    }
};

// A real NSIS installer, started as the shell starts one, receives exactly
// the three options, and the shell asks to end 900 ms later with code 0.
TEST_F(UpdateInstallWin32, NsisInstallerGetsTheUpdateOptionsAndTheShellEnds)
{
    const fs::path log = scratch.path() / L"installer-command-line.txt";
    ScopedEnvironment record{L"KELVA_ARGV_LOG", log.wstring()};
    const std::string installer = download("SETUP.EXE", file_bytes(kelva::test::beside_test_program(L"record_arguments.exe")));

    const auto started = std::chrono::steady_clock::now();
    const auto handed = kelva::kelva_update_install(app, slot);
    ASSERT_TRUE(handed.ok()) << handed.error_text();
    EXPECT_EQ(handed.value(), installer);

    const auto command_line = wait_for_file(log, 20s);
    ASSERT_TRUE(command_line) << "the installer did not run";
    EXPECT_EQ(*command_line, "\"" + installer + "\" /S /UPDATE /R\nupdate flag seen");

    ASSERT_TRUE(app.wait_for_exit(10s));
    const auto exits = app.exits();
    EXPECT_EQ(exits.front().code, 0);
    EXPECT_GE(exits.front().at - started, 900ms);
    EXPECT_TRUE(slot.record.has_value());
}

// A per-user package built with wixl goes through the system's msiexec /i.
TEST_F(UpdateInstallWin32, PackageIsInstalledThroughMsiexec)
{
    wchar_t local[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH + 1);
    ASSERT_GT(length, 0u);
    const fs::path installed = fs::path(std::wstring(local, length)) / L"KelvaTestPackage" / L"installed.txt";
    std::error_code ignored;
    fs::remove(installed, ignored);

    const std::string package = download("Package 2.0.MSI", file_bytes(kelva::test::beside_test_program(L"per_user_package.msi")));
    const auto handed = kelva::kelva_update_install(app, slot, 50ms);
    ASSERT_TRUE(handed.ok()) << handed.error_text();
    EXPECT_EQ(handed.value(), package);
    const auto contents = wait_for_file(installed, 60s);
    ASSERT_TRUE(contents) << "the package was not installed";
    EXPECT_EQ(*contents, "installed by the package\n");
    EXPECT_TRUE(app.wait_for_exit(10s));

    // Leave the prefix as it was.
    wchar_t system[MAX_PATH + 1];
    const UINT system_length = GetSystemDirectoryW(system, MAX_PATH + 1);
    const fs::path msiexec = fs::path(std::wstring(system, system_length)) / L"msiexec.exe";
    kelva::run_and_wait({{kelva::test::utf8_path(msiexec), "/x", package, "/qn"}, kelva::ChildOutput::null_device});
}

// Whatever the page calls the file, it lands in the update directory under
// its cleaned name, and a second begin of that name empties it.
TEST_F(UpdateInstallWin32, HostileNamesLandInsideTheUpdateDirectory)
{
    const fs::path directory = scratch.path() / L"kelva-update";
    struct Case {
        const char* filename;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {"..\\..\\Windows\\evil.exe", L"evil.exe"},
        {"C:\\Users\\Public\\setup.msi", L"setup.msi"},
        {"\\\\server\\share\\x.exe", L"x.exe"},
        {"a:b.exe", L"ab.exe"},
        {"caf\xC3\xA9 2.0.EXE", L"caf2.0.EXE"},
    };
    for (const Case& c : cases) {
        const auto begun = kelva::kelva_update_begin(slot, c.filename, 0);
        ASSERT_TRUE(begun.ok()) << c.filename << ": " << begun.error_text();
        EXPECT_EQ(begun.value(), kelva::test::utf8_path(directory / c.stored));
        EXPECT_TRUE(fs::is_regular_file(directory / c.stored)) << c.filename;
    }
    // An alternate data stream cannot be named: the colon goes, and the kind with it.
    const auto stream = kelva::kelva_update_begin(slot, "setup.exe::$DATA", 0);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error_text(), "unsupported installer kind");
    std::size_t outside = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.path().filename() != L"kelva-update") ++outside;
    EXPECT_EQ(outside, 0u);

    download("again.exe", "12345");
    ASSERT_TRUE(kelva::kelva_update_begin(slot, "again.exe", 0).ok());
    EXPECT_EQ(fs::file_size(directory / L"again.exe"), 0u);
    const auto reserved = kelva::kelva_update_begin(slot, "LPT1.msi", 0);
    EXPECT_FALSE(reserved.ok());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, std::size(cases) + 1); // the cases and again.exe
}

// The two Linux kinds have no way to start here: the launcher's error, no exit.
TEST_F(UpdateInstallWin32, LinuxKindsFailWithTheLaunchersError)
{
    ScopedEnvironment no_search(L"PATH", scratch.path().wstring());
    for (const char* name : {"app.AppImage", "shell_1.2_amd64.deb"}) {
        download(name, std::string(600, '\x5a'));
        const auto handed = kelva::kelva_update_install(app, slot, 50ms);
        ASSERT_FALSE(handed.ok()) << name;
        EXPECT_TRUE(handed.error_text().starts_with("failed to start ")) << handed.error_text();
    }
    EXPECT_FALSE(app.wait_for_exit(500ms)) << "an exit was scheduled";
}

} // namespace
