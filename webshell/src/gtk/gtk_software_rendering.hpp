#pragma once

namespace webshell {

// Before gtk_init, when the views paint in software: no GL set-up in this
// process or the engine's.
void skip_gl_set_up();

} // namespace webshell
