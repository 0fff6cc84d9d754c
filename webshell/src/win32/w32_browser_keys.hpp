#pragma once
// The browser keys the Linux build has, by virtual key (the same on Persian
// and Latin layouts): reload, back and forward, zoom in, out and back to 100 %.
// The runtime's own browser keys are off, so that print, find and the rest
// do nothing, as on Linux.

#include <windows.h>

namespace webshell {

enum class BrowserKey { none, reload, back, forward, zoom_in, zoom_out, zoom_reset };

struct KeyModifiers {
    bool ctrl;
    bool shift;
    bool alt;
};

BrowserKey browser_key(UINT virtual_key, KeyModifiers modifiers);

// The modifiers held now, as the UI thread's key state says.
KeyModifiers held_modifiers();

} // namespace webshell
