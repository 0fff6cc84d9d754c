// The browser keys and mouse buttons, sent as real X events: reload (with and
// without the cache), back and forward, and zoom kept across restarts.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdir, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { readReport } from './lib/probe.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { clickButton, pressKeys } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);
const identifier = 'io.kelva.desktop.workspace-admin';
const teardown = new Teardown();
const cacheHeaders = [];
let display;
let profile;
let shell;
let window;

// A page the engine may cache for an hour: a plain reload revalidates it, a
// reload without the cache asks for it afresh.
function cachedPage(request, response) {
  cacheHeaders.push({ cacheControl: request.headers['cache-control'] ?? null, pragma: request.headers.pragma ?? null });
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'max-age=3600' });
  response.end(`<!doctype html><meta charset="utf-8"><title>cached</title>
    <script>document.documentElement.dataset.report = JSON.stringify({ load: String(Math.random()) });</script>`);
}

async function start() {
  shell = await startShell(shellBinary('kelva_workspace_admin'), { display, profile });
  [window] = await visibleWindowsOf(display, shell.pid);
  assert.ok(window, 'the shell shows its window');
}

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers: { '/cached': cachedPage } }));
  profile = teardown.add(await makeProfile());
  await start();
  teardown.add({ stop: () => shell.stop() });
});
after(() => teardown.run());

async function reloadsWith(...chords) {
  const before = await readReport(shell.session);
  const seen = cacheHeaders.length;
  await pressKeys(display, window, ...chords);
  const after = await readReport(shell.session, { unlike: before.load, timeoutMs: 5000 });
  return { after, requests: cacheHeaders.slice(seen) };
}

const bypassesCache = ({ cacheControl, pragma }) => cacheControl === 'no-cache' || pragma === 'no-cache';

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
  const setLayout = (layout) => run('setxkbmap', ['-display', display, '-layout', layout], { timeout: 10000 });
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

describe('zoom', () => {
  // CSS pixels across the view: the view's width over the zoom level.
  const cssWidth = () => shell.session.execute('return window.innerWidth');
  let unzoomed;

  async function zoomAfter(act) {
    await act();
    await sleep(300);
    return unzoomed / (await cssWidth());
  }
  const near = (actual, expected) => assert.ok(Math.abs(actual - expected) < 0.02, `zoom ${actual}, not ${expected}`);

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

  it('Ctrl+scroll', async () => {
    near(await zoomAfter(() => clickButton(display, window, 4, { holding: 'ctrl' })), 1.1);
    near(await zoomAfter(() => clickButton(display, window, 5, { holding: 'ctrl' })), 1);
    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    near(await zoomAfter(() => clickButton(display, window, 4)), 1);
  });

  it('is kept in the data directory and comes back after a restart', async () => {
    await pressKeys(display, window, 'ctrl+plus', 'ctrl+plus');
    near(await zoomAfter(async () => {}), 1.25);
    const file = path.join(profile.data, identifier, 'zoom-level');
    assert.equal(await readFile(file, 'utf8'), '1.25\n');
    assert.equal((await stat(file)).mode & 0o777, 0o600);
    assert.equal((await stat(path.dirname(file))).mode & 0o777, 0o700);
    // A second program started on what the first one left in the data directory.
    const next = teardown.add(await makeProfile());
    await mkdir(path.join(next.data, identifier), { mode: 0o700 });
    await copyFile(file, path.join(next.data, identifier, 'zoom-level'));
    await shell.stop();
    profile = next;
    await start();
    await shell.session.navigate('https://panel.kelva.io/probe');
    near(unzoomed / (await cssWidth()), 1.25);
  });
});
