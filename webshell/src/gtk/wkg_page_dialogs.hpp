#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

void title_page_dialogs(WebKitWebView* view, std::string_view product_name);

} // namespace webshell
