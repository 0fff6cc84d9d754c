// Real key and button events through the X server's test extension (xdotool
// without --window, which would send synthetic events that GTK ignores).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';

const run = promisify(execFile);

async function xdotool(display, args) {
  await run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 10000 });
}

// Gives `window` the input focus and the pointer, so that what follows goes to it.
export async function aimAt(display, window) {
  await xdotool(display, ['windowfocus', String(window)]);
  await xdotool(display, ['mousemove', '--window', String(window), '200', '200']);
  await sleep(100);
}

// Each argument one chord, as xdotool names them: 'F5', 'ctrl+shift+r'.
export async function pressKeys(display, window, ...chords) {
  await aimAt(display, window);
  await xdotool(display, ['key', '--clearmodifiers', '--delay', '50', ...chords]);
}

// Buttons 8 and 9 are back and forward; 4 and 5 scroll up and down. `repeat`
// clicks come 30 ms apart, as a quick turn of the wheel.
export async function clickButton(display, window, button, { holding = null, repeat = 1 } = {}) {
  await aimAt(display, window);
  if (holding) await xdotool(display, ['keydown', holding]);
  try {
    await xdotool(display, ['click', '--repeat', String(repeat), '--delay', '30', String(button)]);
  } finally {
    if (holding) await xdotool(display, ['keyup', holding]);
  }
}

// A click at a point of the window, in its own coordinates (button 3: the context menu).
export async function clickAt(display, window, x, y, button = 1) {
  await xdotool(display, ['windowfocus', String(window)]);
  await xdotool(display, ['mousemove', '--window', String(window), String(Math.round(x)), String(Math.round(y))]);
  await sleep(50);
  await xdotool(display, ['click', String(button)]);
}

// Keys to whatever has the focus now (an open menu), without moving it.
export async function typeKeys(display, ...chords) {
  await xdotool(display, ['key', '--delay', '100', ...chords]);
}
