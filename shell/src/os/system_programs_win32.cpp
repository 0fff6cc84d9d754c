/*
 * Builds the installer's full path from the directory Windows reports, as UTF-8.
 */
#include "os/system_programs.hpp"

#include "webshell/wide_text_win32.hpp"

#include <windows.h>

namespace kelva {

std::string package_installer_program()
{
    wchar_t directory[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(directory, static_cast<UINT>(std::size(directory)));
    // Zero means the call failed, and more than MAX_PATH that the buffer was too small; both take
    // the fixed path.
    const std::wstring system = length > 0 && length <= MAX_PATH ? std::wstring(directory, length) : L"C:\\Windows\\System32";
    return webshell::narrow(system + L"\\msiexec.exe");
}

} // namespace kelva
