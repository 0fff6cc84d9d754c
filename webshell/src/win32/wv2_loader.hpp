#pragma once
// The vendor's WebView2Loader.dll, loaded at run time from the program's own
// folder: a program linked to it directly does not start at all when it is
// missing, so nothing could tell the user what is wrong.

#include <WebView2.h>

#include <expected>
#include <string>

namespace webshell {

using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                             ICoreWebView2EnvironmentOptions* options,
                                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
using GetBrowserVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

inline constexpr wchar_t loader_file_name[] = L"WebView2Loader.dll";

struct WebViewLoader {
    CreateEnvironmentWithOptions create_environment = nullptr;
    GetBrowserVersion browser_version = nullptr;
};

// The loader beside the program, or why there is none (for people; the
// binding reports both cases as a missing runtime). The DLL stays loaded.
std::expected<WebViewLoader, std::string> load_webview_loader();

// The installed runtime's version ("120.0.2210.91"), or why none answers.
std::expected<std::wstring, std::string> installed_runtime_version(const WebViewLoader& loader);

// Whether `result` of the loader's entry points says the runtime is not installed.
bool runtime_absent(HRESULT result);

} // namespace webshell
