#pragma once
// A page that cannot be shown gets the layer's error page with its retry
// link, and is tried again by itself after 1, 2, 4 ... up to 60 s (never for a
// refused certificate), at once when the system reports the network back; a
// page whose process ends comes back at once, and after the third end within
// a minute the error page waits for the user instead.

#include "core/load_failure.hpp"

#include <WebView2.h>

#include "webshell/page_words.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace webshell {

// The error page for a top-level navigation that ended with `status`;
// nullopt when it was stopped on purpose (a newer navigation, a refusal).
std::optional<ErrorPage> failed_navigation_page(COREWEBVIEW2_WEB_ERROR_STATUS status, std::string address);

// What the layer's error page is made of besides its reason.
struct ErrorPageLook {
    std::string product_name;
    std::string background; // "#rrggbb"
    std::span<const PageWords> words; // the application's (the layer's neutral English when empty)
};

// One view's way back to its page. The view's handlers hold it; it lives
// as long as they do, and no longer than its view.
class PageRecovery {
public:
    virtual ~PageRecovery() = default;
    // F5 and its kin: on the error page, the address that failed; else a reload.
    virtual HRESULT reload() = 0;
    // The system reports the network back.
    virtual void network_back() = 0;
    // The address the user means: the one that failed while the error page shows.
    virtual std::string page_address() const = 0;
    // Puts the error page for `page` on screen.
    virtual void show(const ErrorPage& page) = 0;
};

// Connects the recovery to `webview`, whose first address is `address`.
// `browser_ended` runs when the runtime's browser process ends: the view is
// dead then, and only a new environment and controller bring the page back.
std::expected<std::shared_ptr<PageRecovery>, HRESULT> recover_pages(ICoreWebView2* webview, ErrorPageLook look,
                                                                    std::string address,
                                                                    std::function<void()> browser_ended);

} // namespace webshell
