/*
 * Makes a web context's downloads ask the user for a destination.
 */
#pragma once

#include "gtk/wkg_views.hpp"

#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

void guard_downloads(WebKitWebContext* context, const AppContext& app, const Views& views);

} // namespace webshell
