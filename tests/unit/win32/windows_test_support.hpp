/*
 * Each class here makes its change in the constructor and takes it back in the destructor, so a
 * test holds one as a local and the change ends with the scope, early returns included. The
 * environment and the current directory belong to the whole process, so nested objects must end in
 * reverse order of construction. Copies are forbidden because a copy would take the same change
 * back twice.
 */
#pragma once
// Small helpers of the Windows tests: a private scratch folder, the test
// programs built beside this one, and scoped process state.

#include "update/path_text.hpp"
#include "webshell/wide_text_win32.hpp"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kelva::test {

inline std::string utf8_path(const std::filesystem::path& path) { return kelva::path_text(path); }

inline std::filesystem::path beside_test_program(const wchar_t* name)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    return std::filesystem::path(std::wstring(self, length)).parent_path() / name;
}

class ScratchDirectory {
public:
    ScratchDirectory()
    {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(static_cast<DWORD>(std::size(base)), base);
        static unsigned counter = 0;
        // A name already taken makes CreateDirectoryW fail and the next number is tried; the
        // process id keeps test programs running side by side apart.
        for (;;) {
            path_ = std::filesystem::path(base) /
                    (L"kelva-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ScopedEnvironment {
public:
    ScopedEnvironment(std::wstring name, const std::wstring& value) : name_(std::move(name))
    {
        // Windows allows a value of 32767 characters, so this holds the longest one and its
        // terminator.
        wchar_t old[32768];
        const DWORD length = GetEnvironmentVariableW(name_.c_str(), old, static_cast<DWORD>(std::size(old)));
        // A missing variable gives 0 and leaves old_ empty; the destructor then passes null, which
        // deletes the variable again.
        if (length > 0 && length < std::size(old)) old_ = std::wstring(old, length);
        SetEnvironmentVariableW(name_.c_str(), value.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

class ScopedCurrentDirectory {
public:
    // old_ is read before the body moves away; were `to` unusable, current_path throws and the
    // directory stays as it was.
    explicit ScopedCurrentDirectory(const std::filesystem::path& to) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(to);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
    ~ScopedCurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }

private:
    std::filesystem::path old_;
};

} // namespace kelva::test
