// Records every top-level window mapped on a display while it runs, through
// xev's view of the root window.
import { setTimeout as sleep } from 'node:timers/promises';

import { launch } from './processes.mjs';
import { openConnection } from './x11_client.mjs';

// xev prints a MapNotify as two lines; the second names the mapped window.
const mapHeader = /^MapNotify event/;
const mapDetail = /^\s*event 0x[0-9a-f]+, window (0x[0-9a-f]+), override (YES|NO)/;

export async function watchTopLevelMaps(display, displayNumber, { timeoutMs = 10000 } = {}) {
  const watcher = launch('xev', ['-root', '-event', 'substructure'], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const maps = [];
  let pending = '';
  let previous = '';
  watcher.child.stdout.setEncoding('utf8');
  watcher.child.stdout.on('data', (chunk) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const detail = mapHeader.test(previous) && line.match(mapDetail);
      if (detail) maps.push({ window: Number(detail[1]), overrideRedirect: detail[2] === 'YES' });
      previous = line;
    }
  });

  const markers = new Set();
  let connection = null;

  // X events arrive in order: once xev reports a window mapped now, it has
  // reported every window mapped before. Until it has selected its events it
  // reports nothing, so fresh windows are mapped until one shows.
  async function settle() {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const marker = connection.mapWindow();
      markers.add(marker);
      await connection.sync();
      const seenBy = Date.now() + 500;
      while (Date.now() < seenBy && !maps.some((map) => map.window === marker)) await sleep(20);
      connection.destroyWindow(marker);
      if (maps.some((map) => map.window === marker)) return;
      if (!watcher.running || Date.now() > deadline) throw new Error(`xev saw no window mapped on ${display}: ${watcher.stderr}`);
    }
  }

  async function stop() {
    connection?.close();
    await watcher.stop();
  }

  try {
    connection = await openConnection(displayNumber);
    await settle();
  } catch (error) {
    await stop();
    throw error;
  }

  return {
    // Windows a window manager would manage; override-redirect ones are popups and helpers.
    managedWindows: () => maps.filter((map) => !map.overrideRedirect && !markers.has(map.window)).map((map) => map.window),
    settle,
    stop,
  };
}
