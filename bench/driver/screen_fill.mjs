// Gives every top-level window on the display the whole screen, as a maximized
// window has it: the bench's X server has no window manager to maximize one.
// Returns the windows' sizes as X reports them afterwards.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

async function windows(display) {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--maxdepth', '1', '--name', ''], { env: { ...process.env, DISPLAY: display } });
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function fillScreen(display, { width, height }) {
  const env = { ...process.env, DISPLAY: display };
  const sizes = [];
  for (const id of await windows(display)) {
    await run('xdotool', ['windowmove', id, '0', '0', 'windowsize', id, String(width), String(height)], { env });
    const { stdout } = await run('xwininfo', ['-id', id], { env });
    const size = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(stdout)[1]);
    sizes.push(`${size('Width')}x${size('Height')}`);
  }
  return sizes;
}
