#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

void bind_browser_keys(GtkWindow* window, WebKitWebView* view, std::string_view identifier);

} // namespace webshell
