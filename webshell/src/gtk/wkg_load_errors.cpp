// A page that cannot be loaded gets the shell's error page instead of one
// line of engine text; a certificate problem is named and never bypassed.

#include "gtk/wkg_load_errors.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"

#include <gio/gio.h>

#include <array>
#include <clocale>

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
    // The engine's message is in the language of this process's messages.
    const char* locale = std::setlocale(LC_MESSAGES, nullptr);
    show_error_page(view, ErrorPage{classify(error), uri ? uri : "", error->message, message_language(locale ? locale : "")});
    return TRUE;
}

constexpr std::array<std::pair<GTlsCertificateFlags, unsigned>, 7> certificate_problems{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::unknown_authority},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::wrong_host},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::not_yet_valid},
    {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::expired},
    {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::revoked},
    {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::insecure},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, CertificateProblem::unverified},
}};

gboolean on_tls_errors(WebKitWebView* view, const char* uri, GTlsCertificate*, GTlsCertificateFlags errors)
{
    ErrorPage page{LoadFailure::certificate, uri ? uri : "", "", ""};
    for (const auto& [flag, problem] : certificate_problems)
        if (errors & flag) page.certificate_problems |= problem;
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
