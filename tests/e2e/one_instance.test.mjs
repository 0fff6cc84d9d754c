import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { exitWithin } from './lib/processes.mjs';
import { startSessionBus } from './lib/session_bus.mjs';
import { makeProfile, runUndriven, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { openConnection } from './lib/x11_client.mjs';
import { watchTopLevelMaps } from './lib/x11_map_watch.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);

const teardown = new Teardown();
let xvfb;

before(async () => {
  xvfb = teardown.add(await startXvfb());
  teardown.add(await startOrigins());
});
after(() => teardown.run());

async function focusedWindow() {
  const { stdout } = await run('xdotool', ['getwindowfocus'], { env: { ...process.env, DISPLAY: xvfb.display } });
  return Number(stdout.trim());
}

async function waitForFocus(window, { timeoutMs = 5000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let focused = await focusedWindow();
  while (focused !== window && Date.now() < deadline) {
    await sleep(100);
    focused = await focusedWindow();
  }
  return focused;
}

describe('with a session bus, a second start of the same user', () => {
  const group = new Teardown();
  let profile;
  let first;
  let mainWindow;
  let maps;
  before(async () => {
    profile = group.add(await makeProfile());
    group.add(await startSessionBus(profile));
    maps = group.add(await watchTopLevelMaps(xvfb.display, xvfb.number));
    first = group.add(await startShell(shellBinary('kelva_workspace_admin'), { display: xvfb.display, profile }));
    [mainWindow] = await visibleWindowsOf(xvfb.display, first.pid);
  });
  after(() => group.run());

  it('ends promptly with status 0, opens no window, and brings the running window to the front', async () => {
    // The user has gone to another window meanwhile.
    const other = await openConnection(xvfb.number);
    group.add({ stop: () => other.close() });
    const elsewhere = other.mapWindow();
    await other.sync();
    await run('xdotool', ['windowfocus', '--sync', String(elsewhere)], { env: { ...process.env, DISPLAY: xvfb.display } });
    assert.equal(await focusedWindow(), elsewhere);

    const startedAt = performance.now();
    const second = group.add(await runUndriven(shellBinary('kelva_workspace_admin'), { display: xvfb.display, profile }));
    const status = await exitWithin(second, 10000);
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, status.stderr);
    assert.ok(status.endedAt - startedAt < 5000, `the second start took ${Math.round(status.endedAt - startedAt)} ms`);

    assert.equal(await waitForFocus(mainWindow), mainWindow, 'the running window was asked to present itself');
    await maps.settle();
    assert.deepEqual(maps.managedWindows().filter((window) => window !== elsewhere), [mainWindow], 'one shell window on the display');
    assert.ok(first.running);
    assert.match(await first.session.url(), /^https:\/\/panel\.kelva\.io\//);
  });
});

describe('without a session bus', () => {
  it('each start runs on its own, as before', async () => {
    const group = new Teardown();
    try {
      const profile = group.add(await makeProfile());
      const one = group.add(await runUndriven(shellBinary('kelva_workspace_admin'), { display: xvfb.display, profile }));
      const two = group.add(await runUndriven(shellBinary('kelva_workspace_admin'), { display: xvfb.display, profile }));
      const [windowOne] = await visibleWindowsOf(xvfb.display, one.pid);
      const [windowTwo] = await visibleWindowsOf(xvfb.display, two.pid);
      assert.ok(windowOne && windowTwo && windowOne !== windowTwo, `windows ${windowOne} and ${windowTwo}`);
      assert.ok(one.running && two.running);
    } finally {
      await group.run();
    }
  });
});
