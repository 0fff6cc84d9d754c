#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

void title_page_dialogs(WebKitWebView* view, std::string_view product_name);

// Answers every open page dialog as cancelled: their nested loops must not
// hold back the program's own exit. Loop thread.
void close_page_dialogs();

} // namespace webshell
