// When the page's process ends, the page comes back at once with a new one;
// a page that keeps ending is not reopened in a loop.

#include "gtk/wkg_crash_recovery.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_error_page.hpp"

namespace webshell {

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
        ErrorPage page{LoadFailure::crashed, page_address(view), "", ""};
        page.over_memory_limit = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
        show_error_page(view, std::move(page));
    });
}

} // namespace webshell
