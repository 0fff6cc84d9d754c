/*
 * Turns the context's images into GTK's default window icon list.
 */
#pragma once

#include "webshell/app_context.hpp"

#include <gtk/gtk.h>

namespace webshell {

void set_default_window_icons(const AppContext& context);

} // namespace webshell
