#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

// A text field's context menu offers Undo and Redo when the engine has them,
// which its own menu leaves out.
void offer_undo_and_redo(WebKitWebView* view);

} // namespace webshell
