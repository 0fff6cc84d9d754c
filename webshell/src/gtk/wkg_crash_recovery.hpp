/*
 * Reloads a view whose web process ended, within limits.
 */
#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

void recover_from_crashes(WebKitWebView* view);

} // namespace webshell
