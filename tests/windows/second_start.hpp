#pragma once
// A later start of a program with the single instance's identifier, for the
// tests of the hand-over to the running one.

#include "win32/windows_test_support.hpp"

#include <windows.h>

#include <string>

namespace kelva::test {

// Starts the probe as a second process for `identifier`; its exit code, this
// thread's messages dispatched meanwhile (the first instance may be this thread).
inline DWORD start_again(const std::wstring& identifier)
{
    const std::wstring program = beside_test_program(L"single_instance_probe.exe").wstring();
    std::wstring command = L"\"" + program + L"\" " + identifier;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return static_cast<DWORD>(-1);
    MSG message;
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

} // namespace kelva::test
