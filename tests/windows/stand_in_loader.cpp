// A stand-in for the vendor's loader DLL, beside the test program so that the
// binding loads it as it would the real one: a runtime is said to be
// installed, and the environment is the one a test hands in.

#include <WebView2.h>

#include <cwchar>

namespace {

ICoreWebView2Environment* given_environment = nullptr;
HRESULT given_result = E_FAIL;

} // namespace

extern "C" __declspec(dllexport) void stand_in_environment(ICoreWebView2Environment* environment, HRESULT result)
{
    given_environment = environment;
    given_result = result;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)
{
    if (done == nullptr) return E_POINTER;
    done->Invoke(given_result, SUCCEEDED(given_result) ? given_environment : nullptr);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                                                    LPWSTR* version)
{
    const wchar_t text[] = L"120.0.0.0";
    *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
    if (*version == nullptr) return E_OUTOFMEMORY;
    std::wmemcpy(*version, text, sizeof text / sizeof text[0]);
    return S_OK;
}
