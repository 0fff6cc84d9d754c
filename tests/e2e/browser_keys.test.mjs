// The browser keys and mouse buttons, sent as real X events: reload (with and
// without the cache), back and forward, and zoom kept by origin across
// restarts. A page that handles one of them itself keeps it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { watch } from 'node:fs';
import { access, mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { readReport } from './lib/probe.mjs';
import { exitWithin } from './lib/processes.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { clickAt, clickButton, pressKeys } from './lib/x11_input.mjs';
import { requestWindowClose } from './lib/x11_client.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);
const identifier = 'io.kelva.desktop.workspace-admin';
const teardown = new Teardown();
const cacheHeaders = [];
let display;
let displayNumber;
let profile;
let shell;
let window;

const html = (body) => (request, response) => {
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  response.end(body);
};

// A page the engine may cache for an hour: a plain reload revalidates it, a
// reload without the cache asks for it afresh.
function cachedPage(request, response) {
  cacheHeaders.push({ cacheControl: request.headers['cache-control'] ?? null, pragma: request.headers.pragma ?? null });
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'max-age=3600' });
  response.end(`<!doctype html><meta charset="utf-8"><title>cached</title>
    <script>document.documentElement.dataset.report = JSON.stringify({ load: String(Math.random()) });</script>`);
}

// A page taller than the window that notes every key and wheel turn it gets;
// with ?take, it handles them all itself, as a web terminal or an editor would.
// Its listeners are on the window, added after everything the shell put there.
const inputPage = `<!doctype html><meta charset="utf-8"><title>input</title><body style="height: 5000px">
<script>
  const take = new URLSearchParams(location.search).has('take');
  const report = { load: String(Math.random()), keys: [], wheels: 0 };
  const keep = () => { document.documentElement.dataset.report = JSON.stringify(report); };
  addEventListener('keydown', (event) => {
    if (['Control', 'Shift', 'Alt'].includes(event.key)) return;
    report.keys.push({ key: event.key, code: event.code });
    if (take) event.preventDefault();
    keep();
  });
  addEventListener('wheel', (event) => {
    report.wheels += 1;
    if (take) event.preventDefault();
    keep();
  }, { passive: false });
  keep();
</script>`;

// Tells its opener its width, for the opener's test to read.
const popupPage = `<!doctype html><meta charset="utf-8"><title>popup</title>
<script>setInterval(() => window.opener.postMessage({ width: innerWidth }, '*'), 100);</script>`;
const openerPage = `<!doctype html><meta charset="utf-8"><title>opener</title>
<button id="popup" onclick="window.open('/popup', 'p', 'width=500,height=400')">popup</button>
<script>
  document.documentElement.dataset.report = JSON.stringify({ load: String(Math.random()) });
  addEventListener('message', (event) => { document.documentElement.dataset.popupWidth = event.data.width; });
</script>`;

// The connection ends before any answer: the shell shows its error page for this address.
const brokenPage = (request) => request.socket.destroy();

async function start() {
  shell = await startShell(shellBinary('kelva_workspace_admin'), { display, profile });
  [window] = await visibleWindowsOf(display, shell.pid);
  assert.ok(window, 'the shell shows its window');
}

before(async () => {
  ({ display, number: displayNumber } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({
    handlers: {
      '/cached': cachedPage,
      '/input': html(inputPage),
      '/opener': html(openerPage),
      '/popup': html(popupPage),
      '/broken': brokenPage,
    },
  }));
  profile = teardown.add(await makeProfile());
  await start();
  teardown.add({ stop: () => shell.stop() });
});
after(() => teardown.run());

const setLayout = (layout, variant = '') =>
  run('setxkbmap', ['-display', display, '-layout', layout, '-variant', variant], { timeout: 10000 });

async function reloadsWith(...chords) {
  const before = await readReport(shell.session);
  const seen = cacheHeaders.length;
  await pressKeys(display, window, ...chords);
  const after = await readReport(shell.session, { unlike: before.load, timeoutMs: 5000 });
  return { after, requests: cacheHeaders.slice(seen) };
}

// The input page's report before and after `chord`, which must not have reloaded it.
async function notReloadedBy(address, chord) {
  await shell.session.navigate(address);
  const before = await readReport(shell.session);
  await pressKeys(display, window, chord);
  await sleep(700);
  const after = await readReport(shell.session);
  assert.equal(after.load, before.load, 'not reloaded');
  return { before, after };
}

const bypassesCache = ({ cacheControl, pragma }) => cacheControl === 'no-cache' || pragma === 'no-cache';

// CSS pixels across the view: the view's width over the zoom level.
const cssWidth = () => shell.session.execute('return window.innerWidth');
let unzoomed;
const zoomNow = async () => unzoomed / (await cssWidth());
async function zoomAfter(act) {
  await act();
  await sleep(300);
  return zoomNow();
}
const near = (actual, expected) => assert.ok(Math.abs(actual - expected) < 0.02, `zoom ${actual}, not ${expected}`);

describe('reload keys', () => {
  before(() => shell.session.navigate('https://panel.kelva.io/cached'));

  for (const chord of ['F5', 'ctrl+r']) {
    it(`${chord} reloads, revalidating what the cache holds`, async () => {
      const { requests } = await reloadsWith(chord);
      assert.equal(requests.length, 1);
      assert.equal(bypassesCache(requests[0]), false, JSON.stringify(requests[0]));
    });
  }
  for (const chord of ['shift+F5', 'ctrl+shift+r']) {
    it(`${chord} reloads without the cache`, async () => {
      const { requests } = await reloadsWith(chord);
      assert.equal(requests.length, 1);
      assert.equal(bypassesCache(requests[0]), true, JSON.stringify(requests[0]));
    });
  }
});

describe('with a Persian keyboard layout active', () => {
  before(async () => {
    await shell.session.navigate('https://panel.kelva.io/cached');
    await setLayout('ir,us');
  });
  after(() => setLayout('us'));

  // The keys Ctrl+R and Ctrl+Shift+R, whose letter is qaf in this layout.
  it('Ctrl+R still reloads, and Ctrl+Shift+R without the cache', async () => {
    const plain = await reloadsWith('ctrl+Arabic_qaf');
    assert.equal(plain.requests.length, 1);
    const bypass = await reloadsWith('ctrl+shift+Arabic_qaf');
    assert.equal(bypass.requests.length, 1);
    assert.equal(bypassesCache(bypass.requests[0]), true);
  });

  it('a page that handles Ctrl+R itself keeps it', async () => {
    const { after } = await notReloadedBy('https://panel.kelva.io/input?take', 'ctrl+Arabic_qaf');
    assert.deepEqual(after.keys, [{ key: 'ق', code: 'KeyR' }]);
  });
});

describe('with a Dvorak layout active beside the US one', () => {
  before(() => setLayout('us,us', 'dvorak,'));
  after(() => setLayout('us'));

  // Dvorak's "p" is the US "r" key, and its "r" is the US "o" key.
  it('Ctrl with the key that writes "p" does not reload; Ctrl with the one that writes "r" does', async () => {
    const { before, after } = await notReloadedBy('https://panel.kelva.io/input', 'ctrl+p');
    assert.deepEqual(after.keys, [{ key: 'p', code: 'KeyR' }]);
    await pressKeys(display, window, 'ctrl+r');
    assert.notEqual((await readReport(shell.session, { unlike: before.load, timeoutMs: 5000 })).load, before.load);
  });
});

describe('back and forward', () => {
  const first = 'https://panel.kelva.io/probe?page=1';
  const second = 'https://panel.kelva.io/probe?page=2';
  before(async () => {
    await shell.session.navigate(first);
    await shell.session.navigate(second);
  });

  async function goesTo(expected, act) {
    await act();
    const deadline = Date.now() + 5000;
    while ((await shell.session.url()) !== expected) {
      if (Date.now() > deadline) throw new Error(`still at ${await shell.session.url()}, not ${expected}`);
      await sleep(50);
    }
  }

  it('Alt+Left and Alt+Right', async () => {
    await goesTo(first, () => pressKeys(display, window, 'alt+Left'));
    await goesTo(second, () => pressKeys(display, window, 'alt+Right'));
  });

  it("the mouse's back and forward buttons", async () => {
    await goesTo(first, () => clickButton(display, window, 8));
    await goesTo(second, () => clickButton(display, window, 9));
  });
});

describe('a page that handles the keys and the wheel itself', () => {
  const address = 'https://panel.kelva.io/input?take';
  before(async () => {
    await shell.session.navigate('https://panel.kelva.io/probe?page=3');
    await shell.session.navigate(address);
    unzoomed = await cssWidth();
  });

  // Each is seen by the page, and nothing else happens: the same document, at the same place and size.
  const cases = [
    { input: 'F5', key: 'F5', act: () => pressKeys(display, window, 'F5') },
    { input: 'Ctrl+R', key: 'r', act: () => pressKeys(display, window, 'ctrl+r') },
    { input: 'Ctrl+Shift+R', key: 'R', act: () => pressKeys(display, window, 'ctrl+shift+r') },
    { input: 'Alt+Left', key: 'ArrowLeft', act: () => pressKeys(display, window, 'alt+Left') },
    { input: 'Ctrl+plus', key: '+', act: () => pressKeys(display, window, 'ctrl+plus') },
    { input: 'Ctrl+minus', key: '-', act: () => pressKeys(display, window, 'ctrl+minus') },
    { input: 'Ctrl+wheel up', wheel: true, act: () => clickButton(display, window, 4, { holding: 'ctrl' }) },
    { input: 'Ctrl+wheel down', wheel: true, act: () => clickButton(display, window, 5, { holding: 'ctrl' }) },
  ];
  for (const { input, key, wheel, act } of cases) {
    it(`${input} stays the page's`, async () => {
      const before = await readReport(shell.session);
      await act();
      await sleep(700);
      assert.equal(await shell.session.url(), address);
      const after = await readReport(shell.session);
      assert.equal(after.load, before.load, 'the same document');
      if (key) assert.deepEqual(after.keys.slice(before.keys.length).map((seen) => seen.key), [key]);
      if (wheel) assert.equal(after.wheels, before.wheels + 1, 'the page saw the turn');
      assert.equal(await shell.session.execute('return scrollY'), 0, 'not scrolled');
      near(await zoomNow(), 1);
    });
  }
});

describe("a page's own events", () => {
  // Events a script makes and dispatches are not the user's: they neither go
  // back nor zoom, and the shell's listeners keep no door open to the page.
  it('neither go back nor zoom', async () => {
    await shell.session.navigate('https://panel.kelva.io/probe?page=4');
    await shell.session.navigate('https://panel.kelva.io/input');
    unzoomed = await cssWidth();
    const before = await readReport(shell.session);
    const reachable = await shell.session.execute(`
      for (const target of [window, document, document.body]) {
        target.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true, bubbles: true, cancelable: true }));
        target.dispatchEvent(new WheelEvent('wheel', { deltaY: -500, ctrlKey: true, bubbles: true, cancelable: true }));
      }
      return typeof window.webkit?.messageHandlers?.browserKeys;`);
    assert.equal(reachable, 'undefined');
    await sleep(700);
    assert.equal(await shell.session.url(), 'https://panel.kelva.io/input');
    assert.equal((await readReport(shell.session)).load, before.load);
    near(await zoomNow(), 1);
  });
});

describe('zoom', () => {
  before(async () => {
    await shell.session.navigate('https://panel.kelva.io/probe');
    unzoomed = await cssWidth();
  });

  it('Ctrl+plus, Ctrl+minus and Ctrl+0', async () => {
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+plus')), 1.1);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+plus')), 1.25);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+minus')), 1.1);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+0')), 1);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+equal')), 1.1);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+KP_Subtract')), 1);
  });

  it('Ctrl+scroll, also on a page that scrolls, which it leaves where it was', async () => {
    near(await zoomAfter(() => clickButton(display, window, 4, { holding: 'ctrl' })), 1.1);
    near(await zoomAfter(() => clickButton(display, window, 5, { holding: 'ctrl' })), 1);
    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    near(await zoomAfter(() => clickButton(display, window, 4)), 1);
    await shell.session.navigate('https://panel.kelva.io/input');
    near(await zoomAfter(() => clickButton(display, window, 5, { holding: 'ctrl' })), 0.9);
    assert.equal(await shell.session.execute('return scrollY'), 0);
    near(await zoomAfter(() => clickButton(display, window, 4, { holding: 'ctrl' })), 1);
  });

  const levelsFile = () => path.join(profile.data, identifier, 'zoom-levels');

  it('is kept once it settles: six quick notches are six steps and one write', async () => {
    await shell.session.navigate('https://panel.kelva.io/probe');
    const directory = path.dirname(levelsFile());
    await mkdir(directory, { recursive: true });
    const written = [];
    const watcher = watch(directory, (event, name) => {
      if (event === 'rename' && name && !name.endsWith('.new')) written.push(name);
    });
    try {
      await clickButton(display, window, 4, { holding: 'ctrl', repeat: 6 });
      await sleep(1500);
    } finally {
      watcher.close();
    }
    near(await zoomNow(), 2.5);
    assert.deepEqual(written, ['zoom-levels']);
    assert.equal(await readFile(levelsFile(), 'utf8'), 'https://panel.kelva.io 2.5\n');
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+0')), 1);
  });

  it('is kept by origin: another site and the error page show their own', async () => {
    await shell.session.navigate('https://panel.kelva.io/probe');
    await pressKeys(display, window, 'ctrl+plus', 'ctrl+plus');
    near(await zoomAfter(async () => {}), 1.25);
    await shell.session.navigate('https://foreign.test/probe');
    near(await zoomNow(), 1);
    near(await zoomAfter(() => pressKeys(display, window, 'ctrl+minus')), 0.9);
    await shell.session.navigate('https://panel.kelva.io/probe');
    near(await zoomNow(), 1.25);
    // An address of the zoomed origin that fails: its error page is not zoomed.
    await shell.session.navigate('https://panel.kelva.io/broken').catch(() => {});
    const deadline = Date.now() + 10000;
    while (!(await shell.session.execute('return document.documentElement.dataset.kind ?? null').catch(() => null))) {
      assert.ok(Date.now() < deadline, 'the error page shows');
      await sleep(50);
    }
    near(await zoomNow(), 1);
    await sleep(700);
    assert.equal(await readFile(levelsFile(), 'utf8'), 'https://foreign.test 0.9\nhttps://panel.kelva.io 1.25\n');
  });

  it('in a popup too, and the other views of its origin follow', async () => {
    await shell.session.navigate('https://kelva.io/opener');
    // The button's place is in CSS pixels: at the default level they are the window's.
    near(await zoomNow(), 1);
    const { x, y } = await shell.session.execute(
      "const r = document.getElementById('popup').getBoundingClientRect(); return { x: r.x + 5, y: r.y + 5 };");
    await clickAt(display, window, x, y);
    const deadline = Date.now() + 10000;
    let popup;
    while (!popup) {
      assert.ok(Date.now() < deadline, 'the popup opens');
      popup = (await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 })).find((other) => other !== window);
      if (!popup) await sleep(100);
    }
    const popupWidth = async () => {
      for (;;) {
        const width = await shell.session.execute('return document.documentElement.dataset.popupWidth ?? null');
        if (width) return Number(width);
        assert.ok(Date.now() < deadline, 'the popup tells its width');
        await sleep(100);
      }
    };
    const before = await popupWidth();
    await pressKeys(display, popup, 'ctrl+plus');
    await sleep(700);
    near(before / (await popupWidth()), 1.1);
    // The opener, of the same origin, follows.
    near(await zoomNow(), 1.1);
    await pressKeys(display, popup, 'ctrl+0');
    await sleep(700);
    near(before / (await popupWidth()), 1);
  });

  // A new profile whose data directory holds `name`, and the shell started on it; the file's path.
  async function restartWith(name, text) {
    const next = teardown.add(await makeProfile());
    await mkdir(path.join(next.data, identifier), { mode: 0o700 });
    const file = path.join(next.data, identifier, name);
    await writeFile(file, text, { mode: 0o600 });
    await shell.stop();
    profile = next;
    await start();
    return file;
  }
  async function levelsShown(panel, foreign) {
    await shell.session.navigate('https://panel.kelva.io/probe');
    near(await zoomNow(), panel);
    await shell.session.navigate('https://foreign.test/probe');
    near(await zoomNow(), foreign);
  }

  it('is kept when the window closes before it settles, comes back after a restart, and the single level of earlier versions becomes the start page\'s', async () => {
    await shell.session.navigate('https://panel.kelva.io/probe');
    // Closed the moment the level shows, well before it would have been kept otherwise.
    await pressKeys(display, window, 'ctrl+plus');
    for (const deadline = Date.now() + 5000; Math.abs((await zoomNow()) - 1.5) > 0.02;) {
      assert.ok(Date.now() < deadline, 'zoomed in');
    }
    await requestWindowClose(displayNumber, window);
    assert.equal((await exitWithin(shell, 10000)).code, 0);
    const file = levelsFile();
    assert.equal(await readFile(file, 'utf8'), 'https://foreign.test 0.9\nhttps://panel.kelva.io 1.5\n');
    assert.equal((await stat(file)).mode & 0o777, 0o600);
    assert.equal((await stat(path.dirname(file))).mode & 0o777, 0o700);
    // A second program started on what the first one left in the data directory.
    await restartWith('zoom-levels', await readFile(file));
    await levelsShown(1.5, 0.9);
    // One started on what an earlier version left: its one level.
    const single = await restartWith('zoom-level', '1.75\n');
    await levelsShown(1.75, 1);
    assert.equal(await readFile(levelsFile(), 'utf8'), 'https://panel.kelva.io 1.75\n');
    await assert.rejects(access(single), 'the single level is taken over');
  });
});
