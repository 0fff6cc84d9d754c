#include "os/child_process.hpp"

#include "os/command_line_quoting.hpp"
#include "os/owned_handle_win32.hpp"
#include "os/error_text_win32.hpp"
#include "webshell/wide_text_win32.hpp"

#include <windows.h>
#include <shellapi.h>

#include <memory>

namespace kelva {
namespace {

// ERROR_ELEVATION_REQUIRED; mingw-w64 10's headers lack the name.
constexpr DWORD elevation_required = 740;

std::string start_failure(const std::string& program, DWORD error)
{
    return "failed to start " + program + ": " + windows_error_text(error);
}

bool has_directory_part(const std::string& program) { return program.find_first_of("\\/:") != std::string::npos; }

bool is_file(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A bare name is looked up in the absolute directories of PATH only: never
// in the current directory or beside our program, as the system's own search
// would. Without an extension, ".exe" is tried after the name as given.
std::optional<std::wstring> search_path(const std::string& program)
{
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring search(size, L'\0');
    search.resize(GetEnvironmentVariableW(L"PATH", search.data(), size));
    const std::wstring name = webshell::wide(program);
    const bool has_extension = program.find('.') != std::string::npos;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = search.find(L';', start);
        std::wstring directory = search.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        const bool absolute = directory.size() >= 3 && directory[1] == L':' && (directory[2] == L'\\' || directory[2] == L'/');
        if (absolute) {
            if (directory.back() != L'\\' && directory.back() != L'/') directory += L'\\';
            if (is_file(directory + name)) return directory + name;
            if (!has_extension && is_file(directory + name + L".exe")) return directory + name + L".exe";
        }
        if (end == std::wstring::npos) return std::nullopt;
        start = end + 1;
    }
}

// An inheritable duplicate of one of our standard handles, or none.
OwnedHandle inheritable_copy(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return OwnedHandle(copy);
}

OwnedHandle open_null_device()
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
    return OwnedHandle(null_device == INVALID_HANDLE_VALUE ? nullptr : null_device);
}

// The consent prompt, then the program with the same arguments; no command
// interpreter either way. We keep no handle on it.
std::optional<std::string> start_elevated(const std::wstring& application, const ChildSpec& spec)
{
    const std::wstring parameters = webshell::wide(windows_argument_line(spec.argv));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = application.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return start_failure(spec.argv.front(), GetLastError());
    return std::nullopt;
}

struct Started {
    OwnedHandle process;
    std::optional<std::string> failure;
};

// The child inherits its three standard handles and nothing else: the
// attribute list names exactly those, so handles that other threads of ours
// make inheritable meanwhile stay ours.
Started start(const ChildSpec& spec)
{
    const std::string& program = spec.argv.front();
    std::wstring application;
    if (has_directory_part(program)) {
        application = webshell::wide(program);
    } else if (auto found = search_path(program)) {
        application = std::move(*found);
    } else {
        return {nullptr, start_failure(program, ERROR_FILE_NOT_FOUND)};
    }
    const auto line = windows_command_line(spec.argv);
    if (!line) return {nullptr, start_failure(program, ERROR_INVALID_NAME)};
    std::wstring command_line = webshell::wide(*line);

    OwnedHandle input = inheritable_copy(GetStdHandle(STD_INPUT_HANDLE));
    OwnedHandle output;
    OwnedHandle error;
    if (spec.output == ChildOutput::null_device) {
        output = open_null_device();
        if (!output) return {nullptr, start_failure(program, GetLastError())};
    } else {
        output = inheritable_copy(GetStdHandle(STD_OUTPUT_HANDLE));
        error = inheritable_copy(GetStdHandle(STD_ERROR_HANDLE));
    }
    HANDLE error_handle = spec.output == ChildOutput::null_device ? output.get() : error.get();

    HANDLE inherited[3];
    DWORD count = 0;
    for (HANDLE handle : {input.get(), output.get(), error.get()})
        if (handle != nullptr) inherited[count++] = handle;

    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::unique_ptr<char[]> list_memory(new char[list_size]);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.get());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size))
        return {nullptr, start_failure(program, GetLastError())};
    const bool listed = count == 0 || UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                                inherited, count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = error_handle;
    startup.lpAttributeList = attributes;

    PROCESS_INFORMATION process{};
    const BOOL created = listed && CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                                                  count > 0 ? TRUE : FALSE,
                                                  EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                                  nullptr, nullptr, &startup.StartupInfo, &process);
    const DWORD failure = created ? ERROR_SUCCESS : GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!created && failure == elevation_required && spec.elevate_when_required)
        return {nullptr, start_elevated(application, spec)};
    if (!created) return {nullptr, start_failure(program, failure)};
    CloseHandle(process.hThread);
    return {OwnedHandle(process.hProcess), std::nullopt};
}

} // namespace

std::optional<int> run_and_wait(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::nullopt;
    Started child = start(spec);
    if (!child.process) return std::nullopt;
    if (WaitForSingleObject(child.process.get(), INFINITE) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(child.process.get(), &code)) return std::nullopt;
    return static_cast<int>(code);
}

std::optional<std::string> start_detached(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::string("no program to start");
    // Windows keeps no zombies: closing our handles lets the process go.
    return start(spec).failure;
}

} // namespace kelva
