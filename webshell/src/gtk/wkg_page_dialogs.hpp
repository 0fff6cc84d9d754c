#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

namespace webshell {

struct AppContext;

void title_page_dialogs(WebKitWebView* view, std::string_view product_name);
// Asks the user whether `program` may open `address` for a page of `view`;
// `answer` gets the user's word, false when the dialog went unanswered.
void ask_to_open_outside(WebKitWebView* view, const AppContext& app, std::string_view program,
                         std::string_view address, std::function<void(bool)> answer);

// Answers every open page dialog as cancelled: their nested loops must not
// hold back the program's own exit. Loop thread.
void close_page_dialogs();

} // namespace webshell
