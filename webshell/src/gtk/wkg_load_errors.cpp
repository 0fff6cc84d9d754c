// A page that cannot be loaded gets the shell's error page instead of one
// line of engine text; a certificate problem is named and never bypassed.

#include "gtk/wkg_load_errors.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"

#include <gio/gio.h>

#include <array>

namespace webshell {
namespace {

// Loads stopped on purpose (a new navigation, a download, a refused navigation).
// GIO's own "cancelled" is not one of them: the network stack gave it for a
// handshake it dropped (seen after a refused certificate), and the page stayed blank.
bool is_deliberate_stop(const GError* error)
{
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

LoadFailure classify(const GError* error)
{
    if (!g_network_monitor_get_network_available(g_network_monitor_get_default()) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE))
        return LoadFailure::offline;
    if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
    if (error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT))
        return LoadFailure::no_answer;
    return LoadFailure::other;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error)
{
    if (is_deliberate_stop(error)) return FALSE;
    show_error_page(view, ErrorPage{classify(error), uri ? uri : "", error->message, error->message});
    return TRUE;
}

struct CertificateProblem {
    GTlsCertificateFlags flag;
    const char* en;
    const char* fa;
};

constexpr std::array<CertificateProblem, 7> certificate_problems{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, "the certificate was not issued by a trusted authority",
     "صادرکنندهٔ گواهی مورد اعتماد نیست"},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, "the certificate does not belong to this host", "گواهی متعلق به این نشانی نیست"},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, "the certificate is not valid yet", "گواهی هنوز معتبر نشده است"},
    {G_TLS_CERTIFICATE_EXPIRED, "the certificate has expired", "گواهی منقضی شده است"},
    {G_TLS_CERTIFICATE_REVOKED, "the certificate has been revoked", "گواهی باطل شده است"},
    {G_TLS_CERTIFICATE_INSECURE, "the certificate uses an insecure algorithm", "گواهی از الگوریتمی ناامن استفاده می‌کند"},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, "the certificate could not be verified", "گواهی را نمی‌توان بررسی کرد"},
}};

gboolean on_tls_errors(WebKitWebView* view, const char* uri, GTlsCertificate*, GTlsCertificateFlags errors)
{
    ErrorPage page{LoadFailure::certificate, uri ? uri : "", "", ""};
    for (const auto& problem : certificate_problems) {
        if (!(errors & problem.flag)) continue;
        if (!page.reason_en.empty()) {
            page.reason_en += "; ";
            page.reason_fa += "؛ ";
        }
        page.reason_en += problem.en;
        page.reason_fa += problem.fa;
    }
    if (page.reason_en.empty()) {
        page.reason_en = certificate_problems.back().en;
        page.reason_fa = certificate_problems.back().fa;
    }
    show_error_page(view, std::move(page));
    return TRUE;
}

} // namespace

void show_load_errors(WebKitWebView* view)
{
    glib::connect(view, "load-failed", &on_load_failed);
    glib::connect(view, "load-failed-with-tls-errors", &on_tls_errors);
}

} // namespace webshell
