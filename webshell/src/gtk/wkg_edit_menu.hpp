#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

struct DialogWords;

// A text field's context menu offers Undo and Redo when the engine has them,
// which its own menu leaves out; `words` outlive the view.
void offer_undo_and_redo(WebKitWebView* view, const DialogWords& words);

} // namespace webshell
