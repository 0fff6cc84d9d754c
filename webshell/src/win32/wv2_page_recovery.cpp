/*
 * Watches a view's navigations and processes and brings its page back after a failure. Three event
 * handlers share one Recovery: process ends and failed navigations lead to a reload or an error
 * page, source changes keep the page's address current. PageRetries tracks the error page and the
 * next attempt, and a round number voids timers that a later event has overtaken. recover_pages
 * must be connected before the first navigation, or its outcome goes unseen.
 */
#include "win32/wv2_page_recovery.hpp"

#include "core/page_retries.hpp"

#include "webshell/wide_text_win32.hpp"
#include "win32/w32_ui_timer.hpp"
#include "win32/wv2_com.hpp"
#include "win32/wv2_navigation_events.hpp"

#include <memory>

namespace webshell {
namespace {

using ProcessFailed = Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using SourceChanged = Callback<ICoreWebView2SourceChangedEventHandler, IID_ICoreWebView2SourceChangedEventHandler,
                               ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*>;

struct Reason {
    LoadFailure kind;
    unsigned certificate_problems = 0; // CertificateProblem bits
};

// Sorts the runtime's status into the kinds an error page can explain. Only certificate failures
// carry problem bits; a status not listed becomes `other`.
Reason reason_for(COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        return {LoadFailure::certificate, CertificateProblem::wrong_host};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        return {LoadFailure::certificate, CertificateProblem::expired};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        return {LoadFailure::certificate, CertificateProblem::revoked};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
        return {LoadFailure::certificate, CertificateProblem::unverified};
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
        return {LoadFailure::offline};
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
        return {LoadFailure::no_answer};
    default:
        return {LoadFailure::other};
    }
}

std::string source_of(ICoreWebView2* webview)
{
    LPWSTR uri = nullptr;
    if (FAILED(webview->get_Source(&uri))) return {};
    return narrow(take_com_string(uri));
}

// Shared by the handlers and held only weakly by retry timers, so a timer that fires after the
// view is gone does nothing.
struct Recovery final : PageRecovery, std::enable_shared_from_this<Recovery> {
    // A counted pointer here would close a circle, view to handler to recovery to view, and none
    // of them would ever be freed.
    ICoreWebView2* webview = nullptr; // lives as long as its handlers, which hold this
    ErrorPageLook look;
    std::function<void()> browser_ended;
    CrashHistory crashes;
    PageRetries retries;
    std::string address; // the page's own, as last seen
    unsigned retry_round = 0; // a retry timer of an earlier round is void

    void show(const ErrorPage& page) override
    {
        // Voids any timer still waiting, and gives this error page's own timer the number it must
        // match.
        const unsigned round = ++retry_round;
        // The page is recorded before it is sent, so that the NavigationCompleted handler can tell
        // its completion from the page's own.
        const auto delay = retries.error_page_sent(page);
        webview->NavigateToString(wide(error_page_html(page, look.product_name, look.background, look.words)).c_str());
        if (!delay) return;
        // The delay is in seconds and the timer takes milliseconds, so 2 becomes 2000. With no
        // delay the error page waits for the user or the network.
        run_later(*delay * 1000, [weak = weak_from_this(), round] {
            // If round 4 set the timer and a load has since made it round 5, the numbers differ
            // and the retry is dropped.
            if (auto held = weak.lock(); held && held->retry_round == round) held->load(held->retries.retry());
        });
    }
    void load(const std::optional<std::string>& again)
    {
        // No address means there is nothing to try now; the round is left alone, so a waiting
        // timer still counts.
        if (!again) return;
        ++retry_round;
        webview->Navigate(wide(*again).c_str());
    }
    HRESULT reload() override
    {
        // Reloading the view while the error page shows would not reach the failed address, so
        // that one is navigated to instead.
        if (!retries.shown()) return webview->Reload();
        load(retries.retry());
        return S_OK;
    }
    void network_back() override { load(retries.network_back()); }
    std::string page_address() const override { return retries.shown() ? retries.shown()->address : address; }

    // Where the page is now, unless our error page stands for it.
    void seen(ICoreWebView2* view)
    {
        // While the error page shows, the view's source is not the page's, and storing it would
        // lose the address to return to.
        if (retries.shown()) return;
        if (std::string now = source_of(view); !now.empty()) address = std::move(now);
    }
    // A document of the page's own is on screen again.
    void recovered(ICoreWebView2* view)
    {
        // The page came back by some way, so a retry still waiting must not navigate away from it.
        ++retry_round;
        // Must come before seen(), which ignores the address while an error page is recorded as
        // shown.
        retries.page_back();
        seen(view);
    }
};

} // namespace

std::optional<ErrorPage> failed_navigation_page(COREWEBVIEW2_WEB_ERROR_STATUS status, std::string address)
{
    // A navigation cancelled by a handler, such as a link sent to the system, ends with this
    // status and must leave the current page in place.
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return std::nullopt;
    const Reason reason = reason_for(status);
    ErrorPage page{reason.kind, std::move(address), {}, {}};
    page.certificate_problems = reason.certificate_problems;
    return page;
}

std::expected<std::shared_ptr<PageRecovery>, HRESULT> recover_pages(ICoreWebView2* webview, ErrorPageLook look,
                                                                    std::string address,
                                                                    std::function<void()> browser_ended)
{
    auto recovery = std::make_shared<Recovery>();
    recovery->webview = webview;
    recovery->look = std::move(look);
    recovery->address = std::move(address);
    recovery->browser_ended = std::move(browser_ended);
    EventRegistrationToken token;
    // The handlers hold the recovery strongly, which keeps it alive even if the caller drops the
    // returned pointer.
    HRESULT added = webview->add_ProcessFailed(
        ProcessFailed::make([recovery](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                // The view is of no use after this, so no reload is tried; the owner has to
                // rebuild it.
                if (recovery->browser_ended) recovery->browser_ended();
                return S_OK;
            }
            // Ends of other processes, such as the GPU's, are left to the runtime.
            if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
            // An error page on its way when the page's process ends never comes in.
            recovery->retries.error_pages_dropped();
            // While the crash history allows it the page is reloaded at once; otherwise the error
            // page breaks the loop of a page that keeps crashing.
            if (recovery->crashes.record(CrashHistory::Clock::now())) return recovery->reload();
            recovery->show(ErrorPage{LoadFailure::crashed, recovery->page_address(), {}, {}});
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return std::unexpected(added);
    added = webview->add_SourceChanged(
        SourceChanged::make([recovery](ICoreWebView2* view, ICoreWebView2SourceChangedEventArgs*) {
            recovery->seen(view);
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return std::unexpected(added);
    added = webview->add_NavigationCompleted(
        NavigationCompleted::make([recovery](ICoreWebView2* view, ICoreWebView2NavigationCompletedEventArgs* args) {
            BOOL success = FALSE;
            args->get_IsSuccess(&success);
            // Our own error page's navigation completes too: it is not the page's.
            if (recovery->retries.error_page_pending()) {
                // The error page has arrived. If a retry was asked for meanwhile, its address
                // comes back here and is loaded now.
                recovery->load(recovery->retries.error_page_in());
                return S_OK;
            }
            if (success) {
                recovery->recovered(view);
                return S_OK;
            }
            COREWEBVIEW2_WEB_ERROR_STATUS status{};
            args->get_WebErrorStatus(&status);
            // A cancelled navigation yields no page, so nothing is shown for it.
            if (auto page = failed_navigation_page(status, source_of(view))) recovery->show(*page);
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return std::unexpected(added);
    return recovery;
}

} // namespace webshell
