#pragma once
// A view's way back to its page: the error page, its retries and reloads.

#include "core/load_failure.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace webshell {

struct AppContext;

// Per-view state, kept on the view for its lifetime.
void track_recovery(WebKitWebView* view, const AppContext& context, std::string background);
void show_error_page(WebKitWebView* view, ErrorPage page);
// The address the user means: the one that failed while the error page shows.
std::string page_address(WebKitWebView* view);
// Whether the document on screen is our error page rather than one of the page's.
bool shows_error_page(WebKitWebView* view);
// F5 and its kin: on the error page, loads the address that failed.
void reload_page(WebKitWebView* view, bool bypass_cache);

} // namespace webshell
