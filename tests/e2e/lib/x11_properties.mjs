// What the X server knows of a window, read with xprop, xwininfo and xdotool.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';

const run = promisify(execFile);

async function tool(display, command, args) {
  // Room for a 512x512 icon written out as numbers.
  const { stdout } = await run(command, args, {
    env: { ...process.env, DISPLAY: display },
    timeout: 10000,
    maxBuffer: 64 * 1024 * 1024,
  });
  return stdout;
}

// The process's viewable top-level windows, as decimal ids.
export async function visibleWindowsOf(display, pid, { timeoutMs = 15000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await tool(display, 'xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '');
    const windows = found.split('\n').filter(Boolean).map(Number);
    if (windows.length || Date.now() > deadline) return windows;
    await sleep(100);
  }
}

function property(display, window, name, format) {
  // Without -len, xprop stops reading a long property part way.
  const args = ['-len', '100000000', '-id', String(window), '-notype'];
  if (format) args.push('-f', name, format);
  return tool(display, 'xprop', [...args, name]);
}

function valueOf(line, name) {
  const match = line.match(new RegExp(`^${name}\\s*=\\s*(.*)$`, 's'));
  if (!match) throw new Error(`${name} is not set: ${line.trim()}`);
  return match[1].trim();
}

function numbers(text) {
  return text.split(',').map((item) => Number(item.trim()));
}

// Read as bytes, so that no locale stands between the window and the test.
export async function netWmName(display, window) {
  const bytes = numbers(valueOf(await property(display, window, '_NET_WM_NAME', '8x'), '_NET_WM_NAME'));
  return Buffer.from(bytes).toString('utf8');
}

export async function wmClass(display, window) {
  const value = valueOf(await property(display, window, 'WM_CLASS'), 'WM_CLASS');
  const [instance, windowClass] = [...value.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((match) => match[1]);
  return { instance, windowClass };
}

export async function minimumSize(display, window) {
  const hints = await property(display, window, 'WM_NORMAL_HINTS');
  const match = hints.match(/minimum size: (\d+) by (\d+)/);
  return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
}

export async function netWmState(display, window) {
  const value = valueOf(await property(display, window, '_NET_WM_STATE'), '_NET_WM_STATE');
  return value.split(',').map((atom) => atom.trim()).filter(Boolean);
}

// _NET_WM_ICON holds any number of images: width, height, then width*height ARGB pixels.
export async function netWmIcons(display, window) {
  const values = numbers(valueOf(await property(display, window, '_NET_WM_ICON', '32c'), '_NET_WM_ICON'));
  const icons = [];
  for (let at = 0; at + 2 <= values.length; ) {
    const [width, height] = values.slice(at, at + 2);
    const pixels = values.slice(at + 2, at + 2 + width * height);
    if (pixels.length !== width * height) throw new Error(`_NET_WM_ICON is cut short in a ${width}x${height} image`);
    icons.push({ width, height, pixels });
    at += 2 + width * height;
  }
  return icons;
}

export async function innerSize(display, window) {
  const info = await tool(display, 'xwininfo', ['-id', String(window)]);
  return { width: Number(info.match(/Width: (\d+)/)[1]), height: Number(info.match(/Height: (\d+)/)[1]) };
}
