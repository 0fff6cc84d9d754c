// The save dialog of a shell under Xvfb, answered from the keyboard as a user
// would: without a window manager the dialog takes the input focus itself,
// and XTEST key events reach it.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';

import { netWmName, visibleWindowsOf } from './x11_properties.mjs';

const run = promisify(execFile);

function xdotool(display, args) {
  return run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 10000 });
}

// The shell's visible windows other than `known`, once there are `count` of them.
export async function otherWindows(display, pid, known, { count = 1, timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const others = (await visibleWindowsOf(display, pid, { timeoutMs: 0 })).filter((window) => !known.includes(window));
    if (others.length >= count || Date.now() > deadline) return others;
    await sleep(100);
  }
}

export async function waitForDialog(display, pid, known, { timeoutMs = 15000 } = {}) {
  const [dialog] = await otherWindows(display, pid, known, { timeoutMs });
  if (!dialog) throw new Error(`no dialog of process ${pid} within ${timeoutMs} ms`);
  return { window: dialog, title: await netWmName(display, dialog) };
}

// Keys in xdotool's names, one after another, to the focused window.
export async function pressKeys(display, window, keys) {
  await xdotool(display, ['windowfocus', '--sync', String(window)]);
  for (const key of keys) {
    await xdotool(display, ['key', '--clearmodifiers', key]);
    await sleep(300);
  }
}

export async function waitUntilGone(display, pid, window, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while ((await visibleWindowsOf(display, pid, { timeoutMs: 0 })).includes(window)) {
    if (Date.now() > deadline) throw new Error(`window ${window} still shown after ${timeoutMs} ms`);
    await sleep(100);
  }
}
