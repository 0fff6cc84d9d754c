// The shell program's own resources, read back from the linked program file
// the way the system reads them: version, icon group, operating-system manifest.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring version_string(const std::vector<BYTE>& block, const wchar_t* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) return L"<none>";
    return value;
}

TEST(ProgramResources, VersionIconGroupAndManifest)
{
    const wchar_t* program = KELVA_PROGRAM_FILE;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    // A size of 0 means there is nothing to read, and the block below would be empty.
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program, 0, size, block.data()));
    EXPECT_EQ(version_string(block, L"ProductVersion"), L"1.0.0");
    EXPECT_EQ(version_string(block, L"ProductName"), KELVA_INSTALLED_NAME);

    // Mapped as data only: the program's code does not run, yet its resources can be looked up.
    HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14)), nullptr) << "no icon group 32512";
    // Type 24 is a manifest and 1 the id a program's own manifest has; type 14 above is an icon
    // group.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // A resource has no terminator, so its size sets the end. The copy is made before FreeLibrary
    // takes the mapping away.
    const std::string manifest(bytes, SizeofResource(module, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    FreeLibrary(module);
}

} // namespace
