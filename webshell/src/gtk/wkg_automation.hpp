#pragma once

#include "gtk/wkg_views.hpp"

#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

// Whether WebKitWebDriver may drive this run (automation builds only).
bool automation_enabled();
void enable_automation(WebKitWebContext* context, const AppContext& app, const Views& views);

} // namespace webshell
