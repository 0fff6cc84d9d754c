#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

// Text fields underline misspelt words in the user's languages (and Persian
// and English where their dictionaries are installed), with the engine's
// suggestions in the context menu.
void check_spelling(WebKitWebContext* context);

} // namespace webshell
