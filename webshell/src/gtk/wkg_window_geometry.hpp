/*
 * Keeps page scripts from moving or resizing the window.
 */
#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

void keep_window_geometry(WebKitUserContentManager* manager);

} // namespace webshell
