/*
 * Keeps a web context's cookies on disk between runs.
 */
#pragma once

#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

void keep_cookies(WebKitWebContext* context, const AppContext& app);

} // namespace webshell
