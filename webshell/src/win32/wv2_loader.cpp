/*
 * Finds the program's folder, loads the WebView2 loader from it by full path and looks up its two
 * entry points. The resulting WebViewLoader is then used to ask for the installed runtime's
 * version. Failures come back as text for people, while runtime_absent sorts raw result codes.
 */
#include "win32/wv2_loader.hpp"

#include "webshell/wide_text_win32.hpp"

#include <cstdio>
#include <vector>

namespace webshell {
namespace {

std::wstring program_folder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A result that fills the buffer means the path was cut off, so the size doubles from
        // MAX_PATH, 260 to 520 and on, until there is room to spare.
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            // Keeps the trailing backslash, so a file name can be appended directly.
            return path.substr(0, path.find_last_of(L'\\') + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string hresult_text(HRESULT result)
{
    // Room enough: "0x", eight hex digits and the terminator take 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

} // namespace

std::expected<WebViewLoader, std::string> load_webview_loader()
{
    const std::wstring folder = program_folder();
    if (folder.empty()) return std::unexpected("the program's own path is unknown");
    // By full path, with only system folders searched for its own imports: a
    // DLL of that name planted in the current or a PATH folder is never taken.
    const std::wstring path = folder + loader_file_name;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return std::unexpected(narrow(path) + " could not be loaded (error " +
                                                  std::to_string(GetLastError()) + ")");
    WebViewLoader loader;
    loader.create_environment = reinterpret_cast<CreateEnvironmentWithOptions>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    loader.browser_version = reinterpret_cast<GetBrowserVersion>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    // Both entry points are required, so callers of a returned loader need not test either for
    // null.
    if (loader.create_environment == nullptr || loader.browser_version == nullptr)
        return std::unexpected(narrow(path) + " lacks the loader's entry points");
    return loader;
}

std::expected<std::wstring, std::string> installed_runtime_version(const WebViewLoader& loader)
{
    LPWSTR version = nullptr;
    const HRESULT result = loader.browser_version(nullptr, &version);
    if (FAILED(result)) return std::unexpected("no WebView2 Runtime answers (" + hresult_text(result) + ")");
    // Success with no string is also treated as no runtime.
    if (version == nullptr) return std::unexpected("no WebView2 Runtime is installed");
    std::wstring text(version);
    // The loader allocated the string, so it is freed here once copied.
    CoTaskMemFree(version);
    return text;
}

bool runtime_absent(HRESULT result)
{
    // The loader reports these Win32 errors wrapped as HRESULTs, so the constants are wrapped
    // before comparing.
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

} // namespace webshell
