/*
 * Maps a virtual key and its modifiers to a browser action, trying reload and history before the
 * zoom keys.
 */
#include "win32/w32_browser_keys.hpp"

namespace webshell {

BrowserKey browser_key(UINT key, KeyModifiers held)
{
    if (key == VK_F5 && !held.ctrl && !held.alt) return BrowserKey::reload;
    if (key == 'R' && held.ctrl && !held.alt) return BrowserKey::reload;
    if (key == VK_BROWSER_REFRESH) return BrowserKey::reload;
    if ((key == VK_LEFT && held.alt && !held.ctrl) || key == VK_BROWSER_BACK) return BrowserKey::back;
    if ((key == VK_RIGHT && held.alt && !held.ctrl) || key == VK_BROWSER_FORWARD) return BrowserKey::forward;
    // What follows needs Ctrl alone; Ctrl with Alt is also how Windows reports AltGr.
    if (!held.ctrl || held.alt) return BrowserKey::none;
    switch (key) {
    case VK_OEM_PLUS: case VK_ADD: return BrowserKey::zoom_in;
    case VK_OEM_MINUS: case VK_SUBTRACT: return BrowserKey::zoom_out;
    case '0': case VK_NUMPAD0: return held.shift ? BrowserKey::none : BrowserKey::zoom_reset;
    default: return BrowserKey::none;
    }
}

KeyModifiers held_modifiers()
{
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    // The high bit means held down; the low bit is only the toggle state.
    return {down(VK_CONTROL), down(VK_SHIFT), down(VK_MENU)};
}

} // namespace webshell
