// Pixels of a window as the X server shows them, read through ImageMagick.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// { width, height, at(x, y) -> [r, g, b] } of `window`'s area x, y, width, height.
export async function windowPixels(display, window, { x, y, width, height }) {
  const { stdout } = await run(
    'import',
    ['-window', String(window), '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'],
    { env: { ...process.env, DISPLAY: display }, encoding: 'buffer', maxBuffer: 64 * 1024 * 1024, timeout: 20000 },
  );
  return {
    width,
    height,
    at: (px, py) => [...stdout.subarray((py * width + px) * 3, (py * width + px) * 3 + 3)],
  };
}

// How many pixels of the area are strongly red.
export async function redPixels(display, window, area) {
  const pixels = await windowPixels(display, window, area);
  let count = 0;
  for (let py = 0; py < pixels.height; py++) {
    for (let px = 0; px < pixels.width; px++) {
      const [r, g, b] = pixels.at(px, py);
      if (r > 160 && g < 110 && b < 110) count++;
    }
  }
  return count;
}
