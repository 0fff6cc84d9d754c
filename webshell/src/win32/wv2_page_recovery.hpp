#pragma once
// A page that cannot be shown gets the layer's error page with its retry
// link, and is tried again by itself after 1, 2, 4 ... up to 60 s (never for a
// refused certificate); a page whose process ends comes back at once, and
// after the third end within a minute the error page waits for the user instead.

#include "core/load_failure.hpp"

#include <WebView2.h>

#include "webshell/page_words.hpp"

#include <optional>
#include <span>
#include <string>

namespace webshell {

// The error page for a top-level navigation that ended with `status`;
// nullopt when it was stopped on purpose (a newer navigation, a refusal).
std::optional<ErrorPage> failed_navigation_page(COREWEBVIEW2_WEB_ERROR_STATUS status, std::string address);

// Connects the recovery to `webview`; `product_name`, `background` and the
// application's `words` (the layer's neutral English when empty) go into the error page.
HRESULT recover_pages(ICoreWebView2* webview, std::string product_name, std::string background,
                      std::span<const PageWords> words);

} // namespace webshell
