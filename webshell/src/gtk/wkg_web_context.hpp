#pragma once

#include "gtk/wkg_call_channel.hpp"
#include "gtk/wkg_views.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

// The one web context of the application's views, serving its assets and calls.
WebKitWebContext* create_web_context(CallChannel& calls, Views& views);

} // namespace webshell
