import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { exitWithin } from './lib/processes.mjs';
import { startOrigins } from './lib/origins.mjs';
import { expectedResults, readReport } from './lib/probe.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { requestWindowClose } from './lib/x11_client.mjs';
import { watchTopLevelMaps } from './lib/x11_map_watch.mjs';
import * as x11 from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const panelUrl = 'https://panel.kelva.io/app/workspace-admin?standalone=1';
// Code points, not glyphs: the combining kasra U+0650 and the Persian yeh and
// keheh (U+06CC, U+06A9) are easy to lose to an editor or a font.
const title =
  '\u0645\u06CC\u0632\u0650 \u0641\u0631\u0645\u0627\u0646\u0650 \u0645\u062F\u06CC\u0631\u06CC\u062A\u0650 ' +
  '\u0641\u0636\u0627\u06CC\u0650 \u06A9\u0627\u0631\u06CC';
const iconFile = fileURLToPath(new URL('../../shell/icons/icon.ico', import.meta.url));

const teardown = new Teardown();
let xvfb;
let maps;
let shell;
let mainWindow;

before(async () => {
  xvfb = teardown.add(await startXvfb());
  teardown.add(await startOrigins());
  maps = teardown.add(await watchTopLevelMaps(xvfb.display, xvfb.number));
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display: xvfb.display }));
  const windows = await x11.visibleWindowsOf(xvfb.display, shell.pid);
  assert.equal(windows.length, 1, `visible windows of the shell: ${windows}`);
  [mainWindow] = windows;
});
after(() => teardown.run());

// The first image of the .ico as _NET_WM_ICON writes pixels: ARGB, one number each.
async function icoFirstImage() {
  const { stdout } = await promisify(execFile)('convert', [`ico:${iconFile}[0]`, '-depth', '8', 'rgba:-'], {
    encoding: 'buffer',
  });
  const pixels = [];
  for (let at = 0; at < stdout.length; at += 4) {
    const [r, g, b, a] = stdout.subarray(at, at + 4);
    pixels.push(((a << 24) | (r << 16) | (g << 8) | b) >>> 0);
  }
  return pixels;
}

describe('the default build opens one main window on the panel address', () => {
  it('shows exactly one window, the shell’s', async () => {
    await maps.settle();
    assert.deepEqual(maps.managedWindows(), [mainWindow]);
  });

  it('loads the panel address, whose page is admitted', async () => {
    assert.equal(await shell.session.url(), panelUrl);
    assert.deepEqual((await readReport(shell.session)).results, expectedResults(true));
  });

  it('is titled with the exact title', async () => {
    assert.equal(await x11.netWmName(xvfb.display, mainWindow), title);
  });

  it('carries the application id as WM_CLASS', async () => {
    const { instance, windowClass } = await x11.wmClass(xvfb.display, mainWindow);
    assert.equal(instance, 'io.kelva.desktop.workspace-admin');
    assert.equal(windowClass.toLowerCase(), 'io.kelva.desktop.workspace-admin');
  });

  it('asks to be maximized from creation on', async () => {
    const state = await x11.netWmState(xvfb.display, mainWindow);
    assert.ok(state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ'), String(state));
  });

  it('keeps its restored inner size of 1280x800, since no window manager maximizes it here', async () => {
    assert.deepEqual(await x11.innerSize(xvfb.display, mainWindow), { width: 1280, height: 800 });
    const { width, height } = await shell.session.windowRect();
    assert.deepEqual({ width, height }, { width: 1280, height: 800 }, 'the driven view is in that window');
  });

  it('cannot be made smaller than 480x360', async () => {
    assert.deepEqual(await x11.minimumSize(xvfb.display, mainWindow), { width: 480, height: 360 });
  });

  it('shows the 32x32 image of icon.ico as its icon', async () => {
    const icons = await x11.netWmIcons(xvfb.display, mainWindow);
    const small = icons.find(({ width, height }) => width === 32 && height === 32);
    assert.ok(small, `icon sizes: ${icons.map(({ width, height }) => `${width}x${height}`)}`);
    assert.deepEqual(small.pixels, await icoFirstImage());
  });
});

describe('closing the window', () => {
  it('ends the process with exit status 0', async () => {
    await requestWindowClose(xvfb.number, mainWindow);
    const status = await exitWithin(shell, 20000);
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, status.stderr);
  });
});
