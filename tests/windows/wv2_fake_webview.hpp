/*
 * Stands in for WebView2's COM objects in tests, with no browser behind them. Calls leave their
 * traces in public fields, and a test sets such fields to choose what the getters answer. Event
 * handlers are stored when added, then invoked synchronously when the test plays the runtime
 * through methods such as change, load or finish_script; a handler must therefore be added before
 * a report can reach it. New state is stored before the handler runs, since several reports pass
 * null arguments and leave the sender to be asked. Release deletes nothing here, so the fakes must
 * outlive the pointers handed out.
 */
#pragma once
// A web view that records what the binding asks of it, on top of the
// generated null implementation of every method of its interfaces.

#include "null_interfaces.hpp"
#include "wv2_fakes.hpp"

#include "win32/wv2_com.hpp"

#include <string>
#include <vector>

namespace kelva::test {

// FakeWebView holds this as a member and hands out its address, so it lives exactly as long as the
// view. That is why the reference counts can be constants: no count decides when it goes.
class FakeSettings final : public Null_ICoreWebView2Settings {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The comma operator stores the value first and then yields S_OK as the result. The other
    // one-line getters and setters use the same form.
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override { return (web_messages = enabled), S_OK; }
    // Starts as TRUE, so that a later FALSE shows the setter was called.
    BOOL web_messages = TRUE;
};

// Both answers start as FALSE, the case of a window requested with neither position nor size. A
// test that wants the other case sets the fields before it raises the event.
class FakeWindowFeatures final : public Null_ICoreWebView2WindowFeatures {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* value) override { return (*value = has_position), S_OK; }
    HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* value) override { return (*value = has_size), S_OK; }
    BOOL has_position = FALSE;
    BOOL has_size = FALSE;
};

// Carries data both ways: the test fills in uri, user_initiated and features before invoking the
// handler, and reads handled afterwards to see what the handler decided.
class FakeNewWindowArgs final : public Null_ICoreWebView2NewWindowRequestedEventArgs {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // By the WebView2 contract the caller frees this string with CoTaskMemFree, so a pointer into
    // uri itself could not be handed out.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return (*value = webshell::com_string(uri)), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return (handled = value), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return (*value = user_initiated), S_OK; }
    // Points at the member, so the result is valid only while these arguments live. No AddRef is
    // made, as the count of the features object is a constant.
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) override
    {
        *value = &features;
        return S_OK;
    }
    std::wstring uri;
    BOOL user_initiated = TRUE;
    BOOL handled = FALSE;
    FakeWindowFeatures features;
};

// A download whose state moves only when change is called, either by the test or by Cancel. The
// getters read the plain fields, so a handler that asks during a report gets the values set just
// before it.
class FakeDownload final : public Null_ICoreWebView2DownloadOperation {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // There is one slot, so a second handler replaces the first. The token is not written, and the
    // caller's variable keeps the value it had.
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                               EventRegistrationToken*) override
    {
        state_changed = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* value) override { return (*value = state), S_OK; }
    HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* value) override
    {
        return (*value = reason), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* value) override { return (*value = can_resume), S_OK; }
    // Taken up again; the runtime reports the state it goes to later.
    HRESULT STDMETHODCALLTYPE Resume() override
    {
        // Counted even when resume_result is a failure. State, reason and can_resume stay as they
        // were; a test that wants the download to run again calls change with IN_PROGRESS.
        ++resumes;
        return resume_result;
    }
    // Reported at once (the harder order for the handler that called it), and
    // only the first time: a cancelled download changes no more.
    HRESULT STDMETHODCALLTYPE Cancel() override
    {
        ++cancels;
        // The reason serves as the mark of an earlier cancel. Two calls in a row give cancels == 2
        // but a single report, and a handler that calls Cancel again from inside that report
        // returns here instead of recursing.
        if (reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED) return S_OK;
        // Reason and can_resume must be set before change, which invokes the handler at once: a
        // handler that asks on INTERRUPTED has to find USER_CANCELED and FALSE, or it could take
        // the cancel for a broken download worth resuming.
        reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED;
        can_resume = FALSE;
        change(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
        return S_OK;
    }
    // The runtime's report of a new state.
    void change(COREWEBVIEW2_DOWNLOAD_STATE to)
    {
        // Stored first, because the handler gets null arguments and can learn the new state only
        // through get_State. The old state is not compared, so reporting the same state twice
        // invokes the handler twice.
        state = to;
        if (state_changed) state_changed->Invoke(this, nullptr);
    }
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    BOOL can_resume = FALSE;
    // Set this to a failure code to play a runtime that refuses to resume.
    HRESULT resume_result = S_OK;
    int resumes = 0;
    int cancels = 0;
    webshell::ComPtr<ICoreWebView2StateChangedEventHandler> state_changed;
};

// Derives from the interface itself and not from a null base, so each of its pure virtual methods
// has to be implemented here for the class to be instantiated.
class FakeDownloadStartingArgs final : public ICoreWebView2DownloadStartingEventArgs {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** value) override
    {
        *value = &download;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { return (*value = cancelled), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { return (cancelled = value), S_OK; }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override
    {
        return (*value = webshell::com_string(result_path)), S_OK;
    }
    // The text is copied into result_path, so the caller's buffer may go afterwards. The value
    // must be a null-terminated string, not null.
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override { return (result_path = value), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override { return (*value = handled), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return (handled = value), S_OK; }
    // Each call hands out the same member, so completed adds up the Complete calls over all
    // deferrals taken from these arguments.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override
    {
        *value = &deferral;
        return S_OK;
    }

    // Counts completions instead of keeping a flag, so that completing twice shows as 2 and a
    // forgotten completion as 0.
    class Deferral final : public ICoreWebView2Deferral {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE Complete() override { return ++completed, S_OK; }
        int completed = 0;
    };
    // Held by value, so a binding that follows the download after the starting event still points
    // into these arguments. The test must keep them alive for as long as it calls change on the
    // download.
    FakeDownload download;
    BOOL cancelled = FALSE;
    BOOL handled = FALSE;
    std::wstring result_path;
    Deferral deferral;
};

// Its zoom factor, and the runtime's report when it changes; its view, its
// key handler, and how often it was closed; the references the binding holds.
class FakeController final : public Null_ICoreWebView2Controller {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Unlike the constant counts of the other fakes, these are real, so a test can see whether
    // references were given back. From 0, two AddRef calls and one Release leave held at 1;
    // reaching 0 deletes nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++held; }
    ULONG STDMETHODCALLTYPE Release() override { return --held; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* value) override { return (*value = zoom), S_OK; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override
    {
        // Compared before zoom is overwritten, so that only a real change is reported: from 1.0,
        // setting 1.25 invokes the handler, and setting 1.25 again does not. The handler runs
        // inside this call and already reads the new factor.
        const bool changed = value != zoom;
        zoom = value;
        if (changed && zoom_changed) zoom_changed->Invoke(this, nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                                    EventRegistrationToken*) override
    {
        zoom_changed = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken*) override
    {
        key_pressed = handler;
        return S_OK;
    }
    // Defined after FakeWebView, because converting its pointer to ICoreWebView2 needs the
    // complete class and only its name is known here.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override;
    // As the runtime's Close: its handlers go.
    HRESULT STDMETHODCALLTYPE Close() override
    {
        // Counted, so that closing twice can be told from closing once. The webview pointer and
        // the zoom are left alone, and get_CoreWebView2 goes on answering after a close.
        ++closed;
        key_pressed.Reset();
        zoom_changed.Reset();
        return S_OK;
    }
    double zoom = 1.0;
    webshell::ComPtr<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed;
    webshell::ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> key_pressed;
    // Not owned. The test sets it to a view that outlives the controller's use; left null,
    // get_CoreWebView2 fails.
    class FakeWebView* webview = nullptr;
    int closed = 0;
    long held = 0;
};

class FakeKeyArgs final : public Null_ICoreWebView2AcceleratorKeyPressedEventArgs {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) override
    {
        // Fixed to a key press; only the key itself can be chosen by the test.
        return (*value = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override { return (*value = key), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return (handled = value), S_OK; }
    UINT key = VK_F5;
    BOOL handled = FALSE;
};

// Keeps the latest handler of most events in a slot of its own, and for top-level navigations a
// list of all handlers as well. Completion handlers for scripts are stored, not answered at once,
// which lets a test choose when and in which order the answers arrive.
class FakeWebView final : public Null_ICoreWebView2_22 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        // These four interfaces lie on one inheritance chain, so a single pointer serves them all.
        // Other versions on that chain, such as ICoreWebView2_3, are refused; a binding that
        // starts asking for one needs its id added here.
        if (IsEqualIID(id, IID_ICoreWebView2_22) || IsEqualIID(id, IID_ICoreWebView2_4) ||
            IsEqualIID(id, IID_ICoreWebView2) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<ICoreWebView2_22*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override
    {
        *value = &settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override
    {
        navigations.emplace_back(uri);
        // Snapshot of how many scripts had been confirmed at this moment. With two registered and
        // one finished it is 1, which shows a navigation that did not wait. Each call overwrites
        // it, so it speaks of the latest navigation.
        scripts_done_at_navigation = scripts_done;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override
    {
        // Script and handler are pushed together, so index n means the same registration in both
        // vectors.
        scripts.emplace_back(script);
        script_handlers.push_back(handler);
        return S_OK;
    }
    // The runtime's answer to the n-th registration.
    void finish_script(std::size_t n, HRESULT result)
    {
        // Counted before the handler is invoked, because the handler may call Navigate straight
        // away. Counting afterwards would leave scripts_done_at_navigation one short for the last
        // script. A failed result is not counted but still reaches the handler.
        if (SUCCEEDED(result)) ++scripts_done;
        // The index is not checked: n must be below script_handlers.size(), so the registration
        // has to have been made already.
        script_handlers[n]->Invoke(result, L"script-id");
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override
    {
        filters.push_back({uri, context, kinds});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken*) override
    {
        return keep(resource_requested, handler);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken*) override
    {
        // Listed besides the slot, since the slot keeps only the latest handler while
        // navigation_starts has to reach all of them.
        navigation_starting_all.push_back(handler);
        return keep(navigation_starting, handler);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken*) override
    {
        return keep(frame_navigation_starting, handler);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken*) override
    {
        return keep(new_window_requested, handler);
    }
    // Accepts the registration so that setup succeeds, but drops the handler; permission requests
    // cannot be raised from this fake.
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                                      EventRegistrationToken*) override
    {
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken*) override
    {
        return keep(process_failed, handler);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken*) override
    {
        navigation_completed_all.push_back(handler);
        return keep(navigation_completed, handler);
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken*) override
    {
        return keep(window_close_requested, handler);
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override
    {
        // Nothing is run. The script and its completion handler get the same index in executed and
        // script_runs, and the test invokes the handler itself when it wants a result delivered.
        executed.emplace_back(script);
        script_runs.push_back(handler);
        return S_OK;
    }
    // The runtime's reports of a top-level navigation, to every handler as the runtime gives them.
    void navigation_starts(ICoreWebView2NavigationStartingEventArgs* args)
    {
        // Handlers run in the order they were added and share one args object, so a later one sees
        // what an earlier one set on it.
        for (const auto& handler : navigation_starting_all) handler->Invoke(this, args);
    }
    void navigation_completes(ICoreWebView2NavigationCompletedEventArgs* args)
    {
        for (const auto& handler : navigation_completed_all) handler->Invoke(this, args);
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                   EventRegistrationToken*) override
    {
        return keep(download_starting, handler);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken*) override
    {
        return keep(content_loading, handler);
    }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken*) override
    {
        return keep(source_changed, handler);
    }
    // The runtime's report that the top document's address is now `address`.
    void change_source(const std::wstring& address)
    {
        // Set before the report, as the handler gets null arguments and has to call get_Source for
        // the address. No content_loading report is made here; load is the counterpart that raises
        // that one alone.
        source = address;
        if (source_changed) source_changed->Invoke(this, nullptr);
    }
    // The runtime's report that a top-level navigation ended.
    void complete(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    // The runtime's report that one of the view's processes ended.
    void process_ends(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    // The runtime's report that a document of `address` starts.
    void load(const std::wstring& address)
    {
        source = address;
        if (content_loading) content_loading->Invoke(this, nullptr);
    }
    HRESULT STDMETHODCALLTYPE Reload() override
    {
        ++reloads;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override
    {
        shown_html.emplace_back(html);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override
    {
        *uri = webshell::com_string(source);
        return S_OK;
    }

    // One registered filter as the binding passed it. The address is copied into a string, so it
    // stays readable after the call.
    struct Filter {
        std::wstring uri;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
    };
    FakeSettings settings;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> scripts;
    std::vector<webshell::ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>> script_handlers;
    std::size_t scripts_done = 0;
    std::size_t scripts_done_at_navigation = 0;
    std::vector<Filter> filters;
    webshell::ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
    webshell::ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
    webshell::ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
    webshell::ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
    webshell::ComPtr<ICoreWebView2DownloadStartingEventHandler> download_starting;
    webshell::ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
    webshell::ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
    webshell::ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading;
    std::vector<webshell::ComPtr<ICoreWebView2NavigationStartingEventHandler>> navigation_starting_all;
    std::vector<webshell::ComPtr<ICoreWebView2NavigationCompletedEventHandler>> navigation_completed_all;
    webshell::ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested;
    std::vector<std::wstring> executed; // scripts run with ExecuteScript
    std::vector<webshell::ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>> script_runs;
    webshell::ComPtr<ICoreWebView2SourceChangedEventHandler> source_changed;
    int reloads = 0;
    std::vector<std::wstring> shown_html;
    // The address get_Source answers until change_source or load replaces it. Navigate does not
    // touch it; a test that wants the address to follow a navigation must report that itself.
    std::wstring source = L"https://panel.kelva.io/app";

private:
    template <class Handler>
    static HRESULT keep(webshell::ComPtr<Handler>& slot, Handler* handler)
    {
        // Replaces whatever handler was there, so the slot holds the latest registration. The
        // fixed S_OK lets the add methods return this call directly.
        slot = handler;
        return S_OK;
    }
};

inline void FakeWebView::complete(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    // Lives on the stack for the length of the reports, so a handler must read what it needs
    // during Invoke and not keep the pointer.
    FakeNavigationCompletedArgs args;
    args.success = success;
    args.status = status;
    navigation_completes(&args);
}

inline void FakeWebView::process_ends(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
{
    FakeProcessFailedArgs args;
    args.kind = kind;
    // Without a registered handler the report is dropped, as with the other single slots. The
    // arguments go out of scope when this returns.
    if (process_failed) process_failed->Invoke(this, &args);
}

inline HRESULT STDMETHODCALLTYPE FakeController::get_CoreWebView2(ICoreWebView2** value)
{
    *value = webview;
    // The out value is written in both cases, so a caller that gets E_FAIL also finds a null
    // pointer and not a stale one.
    return webview != nullptr ? S_OK : E_FAIL;
}

} // namespace kelva::test
