#pragma once

namespace webshell {

// Before the first web view is made.
void use_classic_scrollbars();

} // namespace webshell
