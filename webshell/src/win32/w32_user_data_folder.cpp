/*
 * Builds the paths for the application's files from the system's local application data folder and
 * the identifier. user_data_folder extends what application_folder returns and passes its error
 * through unchanged; neither touches the disk to create anything.
 */
#include "win32/w32_user_data_folder.hpp"

#include "webshell/wide_text_win32.hpp"

#include <windows.h>
#include <shlobj.h>

namespace webshell {
namespace {

bool one_folder_name(std::string_view name)
{
    // Windows strips a trailing dot or space, so "app." would land in the same folder as "app";
    // ".." would leave the base folder.
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

std::expected<std::wstring, std::string> application_folder(std::string_view identifier)
{
    if (!one_folder_name(identifier))
        return std::unexpected("the identifier \"" + std::string(identifier) + "\" cannot name a folder");
    PWSTR base = nullptr;
    // The flag asks for the path without checking that the folder exists.
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &base);
    std::wstring folder = SUCCEEDED(found) && base != nullptr ? std::wstring(base) : std::wstring();
    // The string must be freed whether or not the call succeeded; null is allowed. The copy above
    // is already made.
    CoTaskMemFree(base);
    if (folder.empty()) return std::unexpected("the system names no local application data folder");
    if (folder.back() != L'\\') folder += L'\\';
    return folder + wide(identifier);
}

std::expected<std::wstring, std::string> user_data_folder(std::string_view identifier)
{
    auto folder = application_folder(identifier);
    if (folder) *folder += L"\\WebView2";
    return folder;
}

} // namespace webshell
