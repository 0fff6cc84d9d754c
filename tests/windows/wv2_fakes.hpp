/*
 * The fakes answer the binding's calls from public fields, which a test fills beforehand and reads
 * afterwards; calls they do not support return E_NOTIMPL. FakeRequestedArgs lends its own request
 * and deferral by address and keeps the response put into it. That response is made and owned by
 * FakeEnvironment, so the environment has to outlive whoever reads it. Controllers are answered
 * later, from a thread timer that finds its environment through one static pointer, so a message
 * loop must run and just one controller request may wait at a time.
 */
#pragma once
// Stand-ins for the runtime's objects, implementing the vendor header's own
// interfaces, so that the binding is driven through the same vtable slots the
// runtime would use. They live on the test's stack: reference counts are not
// kept, and no fake has a virtual destructor (it would take two slots).

#include "win32/wv2_com.hpp"

#include <shlwapi.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelva::test {

// Only the named interface and IUnknown are known, so a query for a later version of an interface
// gets E_NOINTERFACE and a null pointer. The constant counts let a smart pointer hold and release
// a fake without ever destroying it. The class must derive from the interface directly for the
// overrides to compile.
#define KELVA_FAKE_IUNKNOWN(Interface)                                                                       \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override                              \
    {                                                                                                        \
        if (IsEqualIID(id, IID_##Interface) || IsEqualIID(id, IID_IUnknown)) {                               \
            *object = static_cast<Interface*>(this);                                                         \
            return S_OK;                                                                                     \
        }                                                                                                    \
        *object = nullptr;                                                                                   \
        return E_NOINTERFACE;                                                                                \
    }                                                                                                        \
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }                                                  \
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

// Rewinds first, so the whole content comes back wherever the stream stood, and leaves the stream
// at its end. Null gives an empty text.
inline std::string stream_text(IStream* stream)
{
    std::string text;
    if (stream == nullptr) return text;
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    char piece[4096];
    // A read at the end may still succeed, as S_FALSE, so the count is what stops the loop: 10000
    // bytes come as 4096, 4096 and 1808, then 0.
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(piece, sizeof piece, &got)) && got > 0) text.append(piece, got);
    return text;
}

class FakeHeaders final : public ICoreWebView2HttpRequestHeaders {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2HttpRequestHeaders)
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override
    {
        auto found = values.find(name);
        // An absent name leaves *value untouched, so the caller has to look at the result before
        // using it.
        if (found == values.end()) return E_INVALIDARG;
        *value = webshell::com_string(found->second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override
    {
        *contains = values.contains(name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override { return E_NOTIMPL; }

    // Names match exactly, case included: a test stores a header under the very spelling the
    // binding asks for.
    std::map<std::wstring, std::wstring> values;
};

class FakeRequest final : public ICoreWebView2WebResourceRequest {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2WebResourceRequest)
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return (*value = webshell::com_string(uri)), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override
    {
        // The comma operator stores the text first and then yields S_OK as the returned value.
        return (*value = webshell::com_string(method)), S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override
    {
        // Counted so that a test can tell whether the body was asked for at all. The stream made
        // next is a real COM object over a copy of the body, fresh at position 0 for each call,
        // and the caller has to release it.
        ++content_reads;
        *content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override
    {
        *value = &headers;
        return S_OK;
    }

    std::wstring uri;
    std::wstring method = L"POST";
    std::string body;
    FakeHeaders headers;
    int content_reads = 0;
};

// Only the status can be read back through the interface; a test reads body and headers straight
// from the fields, which the environment fills when it makes the response.
class FakeResponse final : public ICoreWebView2WebResourceResponse {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2WebResourceResponse)
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override { return (*value = status), S_OK; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }

    int status = 0;
    std::string body;
    std::wstring headers; // as handed to CreateWebResourceResponse: "Name: value" lines
};

// Makes responses; holds every one it made.
class FakeEnvironment final : public ICoreWebView2Environment {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2Environment)
    // Answered with `controller_result` once the thread's messages run, as the
    // runtime answers, with the next of `controllers` (none when they ran out);
    // only where a test sets it.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override
    {
        // Unset means an immediate refusal: nothing is counted and the handler is never invoked.
        if (!controller_result) return E_NOTIMPL;
        ++controllers_asked;
        controller_asked = handler;
        // A timer procedure gets no pointer of the caller's, so the lambda, which can capture
        // nothing, finds its environment here.
        answering = this;
        // With no window the system picks the timer's id and hands it to the callback, which runs
        // when this thread dispatches its messages, never inside this call.
        SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
            // A timer repeats until killed, and the handler may pump messages, so it goes before
            // anything else is done.
            KillTimer(nullptr, timer);
            // Null once a test has cleared it, so a late timer does not reach for an environment
            // that has left the stack.
            if (answering == nullptr || !answering->controller_asked) return;
            // Taken out before the call, so a further request made from inside Invoke can store
            // its own handler without disturbing this one.
            auto handler = std::move(answering->controller_asked);
            // The count was raised when asked, so the first request gives index 0. With one
            // controller listed, a second request gives 1, which is past the end, and is answered
            // with null beside the same result code.
            const std::size_t next = static_cast<std::size_t>(answering->controllers_asked) - 1;
            auto& controllers = answering->controllers;
            handler->Invoke(*answering->controller_result, next < controllers.size() ? controllers[next] : nullptr);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override
    {
        // Held by pointer so that responses already handed out keep their addresses when the
        // vector grows.
        auto& made = responses.emplace_back(std::make_unique<FakeResponse>());
        made->status = status;
        // Read now, since the caller may release the stream after this call; no content gives an
        // empty body.
        made->body = stream_text(content);
        // A wide string cannot be built from null, so missing headers become an empty text.
        made->headers = headers != nullptr ? headers : L"";
        *response = made.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                             EventRegistrationToken*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

    std::vector<std::unique_ptr<FakeResponse>> responses;
    // Empty refuses the request at once; a value, success or failure, is what the handler gets
    // later.
    std::optional<HRESULT> controller_result;
    // Not owned: a test keeps them alive for the run.
    std::vector<ICoreWebView2Controller*> controllers;
    int controllers_asked = 0;
    webshell::ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controller_asked;
    // Shared by all environments and set by the latest request; a test resets it to null before
    // its environment goes.
    static inline FakeEnvironment* answering = nullptr;
};

class FakeDeferral final : public ICoreWebView2Deferral {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2Deferral)
    HRESULT STDMETHODCALLTYPE Complete() override
    {
        // A count, not a flag, so that completing twice shows as 2.
        ++completed;
        return S_OK;
    }
    int completed = 0;
};

class FakeRequestedArgs final : public ICoreWebView2WebResourceRequestedEventArgs {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2WebResourceRequestedEventArgs)
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override
    {
        *value = &request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** value) override
    {
        *value = response;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override
    {
        // The cast is unchecked, so only a FakeResponse, such as FakeEnvironment makes, may be put
        // here. It is borrowed, and null clears it.
        response = static_cast<FakeResponse*>(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override
    {
        // The same deferral is lent again on a further call, so compare this count with
        // deferral.completed: 1 and 1 for one deferral taken and finished.
        ++deferrals_taken;
        *value = &deferral;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override
    {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
        return S_OK;
    }

    FakeRequest request;
    FakeResponse* response = nullptr;
    FakeDeferral deferral;
    int deferrals_taken = 0;
};

class FakeNavigationArgs final : public ICoreWebView2NavigationStartingEventArgs {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2NavigationStartingEventArgs)
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return (*value = webshell::com_string(uri)), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return (*value = user_initiated), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { return (*value = cancelled), S_OK; }
    // Stored as given, so a test reads the binding's decision from the field, which stays FALSE
    // when the binding never calls this.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { return (cancelled = value), S_OK; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override { return (*value = id), S_OK; }

    std::wstring uri;
    UINT64 id = 1;
    BOOL cancelled = FALSE;
    BOOL user_initiated = TRUE;
};

class FakeProcessFailedArgs final : public ICoreWebView2ProcessFailedEventArgs {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2ProcessFailedEventArgs)
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override
    {
        return (*value = kind), S_OK;
    }
    // The default is the end of a page's process; a test of the whole browser's end has to set the
    // kind.
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
};

class FakeNavigationCompletedArgs final : public ICoreWebView2NavigationCompletedEventArgs {
public:
    KELVA_FAKE_IUNKNOWN(ICoreWebView2NavigationCompletedEventArgs)
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override { return (*value = success), S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override
    {
        return (*value = status), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override { return (*value = id), S_OK; }
    // Same default as in FakeNavigationArgs, so an untouched pair speaks of one navigation.
    UINT64 id = 1;
    // Untouched, this reports a failure of unknown cause; a test of a loaded page sets it to TRUE.
    BOOL success = FALSE;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
};

#undef KELVA_FAKE_IUNKNOWN

} // namespace kelva::test
