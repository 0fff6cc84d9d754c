/*
 * Declares the hook that shows an error page for failed loads.
 */
#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

void show_load_errors(WebKitWebView* view);

} // namespace webshell
