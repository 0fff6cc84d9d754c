#include "update/directory_security_win32.hpp"
#include "update/installer_file.hpp"
#include "update/update_directory.hpp"

#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelva::DirectoryProblem;
using kelva::test::ScratchDirectory;
using kelva::test::ScopedEnvironment;

std::vector<BYTE> user_sid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

std::wstring user_sddl()
{
    std::vector<BYTE> sid = user_sid();
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(sid.data(), &text);
    std::wstring copy = text;
    LocalFree(text);
    return copy;
}

std::optional<DirectoryProblem> judge(const std::wstring& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << kelva::test::utf8_path(sddl);
    std::vector<BYTE> sid = user_sid();
    const auto problem = kelva::judge_directory_security(descriptor, sid.data());
    LocalFree(descriptor);
    return problem;
}

TEST(UpdateDirectorySecurity, AccessListsJudgedOnDescriptors)
{
    const std::wstring me = user_sddl();
    struct Case {
        std::wstring sddl;
        std::optional<DirectoryProblem> problem;
    };
    const Case cases[] = {
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")", std::nullopt},
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", std::nullopt},
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;OICI;FR;;;BU)", std::nullopt},          // Users may read
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;OICIIO;FA;;;CO)", std::nullopt},         // inherit-only
        {L"O:" + me + L"D:P(D;;FA;;;WD)(A;OICI;FA;;;" + me + L")", std::nullopt},               // a deny entry
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;OICI;FW;;;BU)", DirectoryProblem::open_to_others},
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;;0x4;;;AU)", DirectoryProblem::open_to_others}, // add subfolder
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;;WD;;;WD)", DirectoryProblem::open_to_others},  // write DAC
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;;SD;;;WD)", DirectoryProblem::open_to_others},  // delete
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;;GA;;;WD)", DirectoryProblem::open_to_others},
        {L"O:" + me + L"D:P(A;OICI;FA;;;" + me + L")(A;;0x40;;;BU)", DirectoryProblem::open_to_others}, // delete child
        {L"O:BAD:P(A;OICI;FA;;;BA)", DirectoryProblem::foreign_owner},
        {L"O:S-1-5-7D:P(A;OICI;FA;;;" + me + L")", DirectoryProblem::foreign_owner},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judge(c.sddl), c.problem) << kelva::test::utf8_path(c.sddl);
}

TEST(UpdateDirectorySecurity, NoAccessListLetsEveryoneInAndIsRefused)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    std::vector<BYTE> sid = user_sid();
    SetSecurityDescriptorOwner(&descriptor, sid.data(), FALSE);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    EXPECT_EQ(kelva::judge_directory_security(&descriptor, sid.data()), DirectoryProblem::open_to_others);
}

class UpdateDirectoryWin32 : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    ScopedEnvironment tmp{L"TMP", scratch.path().wstring()};
    ScopedEnvironment temp{L"TEMP", scratch.path().wstring()};
};

TEST_F(UpdateDirectoryWin32, PreparedUnderTheUsersTemporaryDirectory)
{
    EXPECT_TRUE(fs::equivalent(kelva::update_directory_path().parent_path(), scratch.path()));
    EXPECT_EQ(kelva::update_directory_path().filename(), L"kelva-update");
    auto directory = kelva::UpdateDirectory::prepare();
    ASSERT_TRUE(directory) << directory.error().text;
    EXPECT_TRUE(fs::is_directory(scratch.path() / L"kelva-update"));
    // Prepared again: the directory is there already and passes the same checks.
    auto again = kelva::UpdateDirectory::prepare();
    ASSERT_TRUE(again) << again.error().text;

    // Held without delete sharing: it can be neither renamed nor removed meanwhile.
    EXPECT_FALSE(MoveFileW((scratch.path() / L"kelva-update").c_str(), (scratch.path() / L"moved").c_str()));
    EXPECT_FALSE(RemoveDirectoryW((scratch.path() / L"kelva-update").c_str()));
}

TEST_F(UpdateDirectoryWin32, FilesAreMadeInsideOnly)
{
    auto directory = kelva::UpdateDirectory::prepare();
    ASSERT_TRUE(directory) << directory.error().text;
    auto file = kelva::create_empty_file(*directory, "Setup.exe");
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(kelva::append_to_file(*directory, "Setup.exe", *file, "MZ"));
    ASSERT_TRUE(kelva::append_to_file(*directory, "Setup.exe", *file, std::string("\0\x01", 2)));
    EXPECT_EQ(kelva::installer_file_size(*directory, "Setup.exe", *file), 4u);
    EXPECT_TRUE(kelva::is_installer_file(*directory, "Setup.exe", *file));
    auto again = kelva::create_empty_file(*directory, "Setup.exe");
    ASSERT_TRUE(again);
    EXPECT_EQ(kelva::installer_file_size(*directory, "Setup.exe", *again), 0u);

    // Appending never creates; a deleted file stays deleted. (A new file of the
    // same name may get the freed file index back under Wine, which takes it
    // from the Linux inode, so that case is left to a Windows machine.)
    fs::remove(scratch.path() / L"kelva-update" / L"Setup.exe");
    auto appended = kelva::append_to_file(*directory, "Setup.exe", *again, "x");
    ASSERT_FALSE(appended);
    EXPECT_FALSE(appended.error().empty());
    EXPECT_FALSE(fs::exists(scratch.path() / L"kelva-update" / L"Setup.exe"));
    EXPECT_FALSE(kelva::installer_file_size(*directory, "Setup.exe", *again));

    for (const char* escape : {"..\\out.exe", "../out.exe", "C:out.exe", "..", ""})
        EXPECT_FALSE(kelva::create_empty_file(*directory, escape)) << escape;
    EXPECT_FALSE(fs::exists(scratch.path() / L"out.exe"));

    fs::create_directory(scratch.path() / L"kelva-update" / L"folder.msi");
    EXPECT_FALSE(kelva::create_empty_file(*directory, "folder.msi"));
    EXPECT_FALSE(kelva::is_installer_file(*directory, "folder.msi", kelva::FileIdentity{}));
}

TEST_F(UpdateDirectoryWin32, AFileInItsPlaceIsAnError)
{
    std::ofstream(scratch.path() / L"kelva-update") << "x";
    auto directory = kelva::UpdateDirectory::prepare();
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().problem, DirectoryProblem::os_error);
}

// Directories that the Linux side prepared before the test ran (Wine cannot
// make them itself): a symbolic link, a foreign owner, a group- or
// world-writable mode. KELVA_PREPARED_DIRECTORIES names their parent.
TEST(UpdateDirectoryPrepared, LinuxPreparedDirectoriesAreRefused)
{
    const char* prepared = std::getenv("KELVA_PREPARED_DIRECTORIES");
    if (prepared == nullptr || *prepared == '\0') GTEST_SKIP() << "no prepared directories (run through ctest)";
    struct Case {
        const wchar_t* name;
        DirectoryProblem problem;
        const char* text_end;
    };
    const Case cases[] = {
        {L"linked", DirectoryProblem::symbolic_link, " is a symbolic link"},
        {L"foreign", DirectoryProblem::foreign_owner, " is owned by another user"},
        {L"other-writable", DirectoryProblem::open_to_others, " is writable by other users"},
    };
    int seen = 0;
    for (const Case& c : cases) {
        const fs::path path = fs::path(webshell::wide(prepared)) / c.name / L"kelva-update";
        if (!fs::exists(path.parent_path())) continue; // not made: needs root
        ++seen;
        auto directory = kelva::UpdateDirectory::open(path);
        ASSERT_FALSE(directory) << kelva::test::utf8_path(path);
        EXPECT_EQ(directory.error().problem, c.problem) << directory.error().text;
        EXPECT_EQ(directory.error().text, "update directory " + kelva::test::utf8_path(path) + c.text_end);
    }
    EXPECT_GT(seen, 0);
}

} // namespace

namespace {

// Names that every Win32 path reads as a device are refused: such a file
// could never be started by its path (and under Wine a write to one blocks).
TEST_F(UpdateDirectoryWin32, DeviceNamesAreRefused)
{
    auto directory = kelva::UpdateDirectory::prepare();
    ASSERT_TRUE(directory) << directory.error().text;
    for (const char* name : {"CON.exe", "nul.msi", "COM1.exe", "aux.Exe", "LPT1.msi", "PRN.exe", "con.tar.exe", "Lpt9.msi"}) {
        auto file = kelva::create_empty_file(*directory, name);
        ASSERT_FALSE(file) << name;
        EXPECT_FALSE(file.error().empty());
    }
    for (const char* name : {"CONSOLE.exe", "com.exe", "COM10.exe", "nully.msi", "setup.con.exe"}) {
        auto file = kelva::create_empty_file(*directory, name);
        ASSERT_TRUE(file) << name << ": " << file.error();
        ASSERT_TRUE(kelva::append_to_file(*directory, name, *file, "MZ")) << name;
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path() / L"kelva-update")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 5u);
}

TEST_F(UpdateDirectoryWin32, NoHandleIsLeftOpen)
{
    auto warm = kelva::UpdateDirectory::prepare();
    ASSERT_TRUE(warm);
    auto first = kelva::create_empty_file(*warm, "warm.exe");
    ASSERT_TRUE(first);
    DWORD before = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    for (int i = 0; i < 50; ++i) {
        auto directory = kelva::UpdateDirectory::prepare();
        ASSERT_TRUE(directory);
        auto file = kelva::create_empty_file(*directory, "a.exe");
        ASSERT_TRUE(file);
        ASSERT_TRUE(kelva::append_to_file(*directory, "a.exe", *file, "x"));
        ASSERT_TRUE(kelva::installer_file_size(*directory, "a.exe", *file));
        EXPECT_FALSE(kelva::append_to_file(*directory, "missing.exe", *file, "x"));
        EXPECT_FALSE(kelva::UpdateDirectory::open(scratch.path() / L"no-such" / L"kelva-update"));
    }
    DWORD after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    EXPECT_EQ(after, before);
}

} // namespace
