#pragma once

#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

namespace webshell {

// Answers a request of the asset scheme from the embedded assets.
void serve_asset(WebKitURISchemeRequest* request, const AppContext& context);

} // namespace webshell
