// Without a GPU the views paint in software (their hardware acceleration
// policy is "never"), yet GDK would probe GLX visuals as the display opens and
// the engine's DMA-BUF renderer would open an EGL display on Mesa's software
// rasteriser (a dozen threads), here and again in the web process: about
// 110 ms before the engine's processes start, for GL that is never drawn with.
// WebGL still works: the web process renders it and reads it back.
#include "gtk/gtk_software_rendering.hpp"

#include "webshell/launch_environment.hpp"

namespace webshell {

void skip_gl_set_up()
{
    add_engine_environment("GDK_GL", "disable");
    add_engine_environment("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

} // namespace webshell
