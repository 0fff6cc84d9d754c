#pragma once

#include <gtk/gtk.h>

#include <string>

namespace webshell {

// A message the user reads and closes, over the window of `near` (which may
// be gone); nothing waits for it.
void show_notice(GtkWidget* near, const std::string& title, GtkMessageType type, const std::string& text,
                 const std::string& detail);

} // namespace webshell
