// Test child: writes what it was started with to the file named by
// KELVA_ARGV_LOG, as JSON: the C runtime's argv, CommandLineToArgvW's reading
// of the command line, and the files that the handle values named by
// --probe=<value> stand for in it (a value alone may be any object of its own). Exits with the number of arguments.

#include <nlohmann/json.hpp>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    nlohmann::json runtime = nlohmann::json::array();
    nlohmann::json open_probes = nlohmann::json::array();
    for (int i = 0; i < argc; ++i) {
        runtime.push_back(utf8(argv[i]));
        const std::wstring argument = argv[i];
        if (argument.rfind(L"--probe=", 0) == 0) {
            const auto value = static_cast<std::uintptr_t>(std::stoull(argument.substr(8)));
            wchar_t file[MAX_PATH * 4];
            const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(value), file,
                                                           static_cast<DWORD>(std::size(file)), 0);
            if (length > 0 && length < std::size(file)) open_probes.push_back(utf8(file));
        }
    }
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &count);
    nlohmann::json shell_reading = nlohmann::json::array();
    for (int i = 0; i < count; ++i) shell_reading.push_back(utf8(parsed[i]));
    LocalFree(parsed);

    const nlohmann::json report{{"runtime", runtime}, {"command_line", shell_reading}, {"open_probes", open_probes}};
    wchar_t log[MAX_PATH * 4];
    if (GetEnvironmentVariableW(L"KELVA_ARGV_LOG", log, static_cast<DWORD>(std::size(log))) == 0) return 255;
    FILE* file = _wfopen(log, L"wb");
    if (file == nullptr) return 254;
    const std::string text = report.dump();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::printf("written\n"); // to the null device when the parent asks for it
    return argc - 1;
}
