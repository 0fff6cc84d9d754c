#pragma once

namespace webshell {

// Before gtk_init: without a GPU, no GL set-up in this process or the engine's.
void skip_gl_set_up_without_gpu();

} // namespace webshell
