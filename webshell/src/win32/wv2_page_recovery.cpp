#include "win32/wv2_page_recovery.hpp"

#include "webshell/wide_text_win32.hpp"
#include "win32/w32_ui_timer.hpp"
#include "win32/wv2_com.hpp"

#include <memory>

namespace webshell {
namespace {

using ProcessFailed = Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using NavigationCompleted = Callback<ICoreWebView2NavigationCompletedEventHandler,
                                     IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                     ICoreWebView2NavigationCompletedEventArgs*>;

struct Reason {
    LoadFailure kind;
    unsigned certificate_problems = 0; // CertificateProblem bits
};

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

struct Recovery : std::enable_shared_from_this<Recovery> {
    ICoreWebView2* webview = nullptr; // lives as long as its handlers, which hold this
    std::string product_name;
    std::string background;
    std::span<const PageWords> words;
    CrashHistory crashes;
    // Our own error page's navigation completes too: it is not the page's.
    bool showing_error_page = false;
    // Automatic retries of the page an error page stands for, at growing intervals.
    unsigned attempts = 0;
    unsigned retry_round = 0; // a retry timer of an earlier round is void
    std::string retry_address;

    void show(const ErrorPage& page)
    {
        showing_error_page = true;
        webview->NavigateToString(wide(error_page_html(page, product_name, background, words)).c_str());
        const unsigned round = ++retry_round;
        if (!retries_by_itself(page.kind)) return;
        retry_address = page.address;
        run_later(retry_delay_seconds(attempts++) * 1000, [weak = weak_from_this(), round] {
            if (auto held = weak.lock(); held && held->retry_round == round)
                held->webview->Navigate(wide(held->retry_address).c_str());
        });
    }
    // A document of the page's own is on screen again.
    void recovered()
    {
        ++retry_round;
        attempts = 0;
    }
};

} // namespace

std::optional<ErrorPage> failed_navigation_page(COREWEBVIEW2_WEB_ERROR_STATUS status, std::string address)
{
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return std::nullopt;
    const Reason reason = reason_for(status);
    ErrorPage page{reason.kind, std::move(address), {}, {}};
    page.certificate_problems = reason.certificate_problems;
    return page;
}

HRESULT recover_pages(ICoreWebView2* webview, std::string product_name, std::string background,
                      std::span<const PageWords> words)
{
    auto recovery = std::make_shared<Recovery>();
    recovery->webview = webview;
    recovery->product_name = std::move(product_name);
    recovery->background = std::move(background);
    recovery->words = words;
    EventRegistrationToken token;
    HRESULT added = webview->add_ProcessFailed(
        ProcessFailed::make([recovery](ICoreWebView2* view, ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (FAILED(args->get_ProcessFailedKind(&kind)) || kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
                return S_OK;
            if (recovery->crashes.record(CrashHistory::Clock::now())) return view->Reload();
            recovery->show(ErrorPage{LoadFailure::crashed, source_of(view), {}, {}});
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(added)) return added;
    return webview->add_NavigationCompleted(
        NavigationCompleted::make([recovery](ICoreWebView2* view, ICoreWebView2NavigationCompletedEventArgs* args) {
            BOOL success = FALSE;
            args->get_IsSuccess(&success);
            if (std::exchange(recovery->showing_error_page, false)) return S_OK;
            if (success) {
                recovery->recovered();
                return S_OK;
            }
            COREWEBVIEW2_WEB_ERROR_STATUS status{};
            args->get_WebErrorStatus(&status);
            if (auto page = failed_navigation_page(status, source_of(view))) recovery->show(*page);
            return S_OK;
        }).Get(),
        &token);
}

} // namespace webshell
