// When the page's process ends, the page comes back at once with a new one;
// a page that keeps ending is not reopened in a loop.

#include "gtk/wkg_crash_recovery.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"

namespace webshell {
namespace {

const char* reason_en(WebKitWebProcessTerminationReason reason)
{
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page used more memory than it may"
                                                              : "the page's process crashed";
}

const char* reason_fa(WebKitWebProcessTerminationReason reason)
{
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "صفحه بیش از اندازهٔ مجاز حافظه مصرف کرد"
                                                              : "فرایند صفحه از کار افتاد";
}

} // namespace

void recover_from_crashes(WebKitWebView* view)
{
    glib::connect(view, "web-process-terminated", [crashes = CrashHistory{}](
                                                        WebKitWebView* view,
                                                        WebKitWebProcessTerminationReason reason) mutable {
        // Ended on our own request: nothing to recover.
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        if (crashes.record(CrashHistory::Clock::now())) {
            reload_page(view, false);
            return;
        }
        show_error_page(view, ErrorPage{LoadFailure::crashed, page_address(view), reason_en(reason), reason_fa(reason)});
    });
}

} // namespace webshell
