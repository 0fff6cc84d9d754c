import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { exitWithin } from './lib/processes.mjs';
import { runUndriven } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { requestWindowClose } from './lib/x11_client.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);

// The engine answers leave-page questions itself in a view under WebDriver,
// so these shells run undriven, as a user's would, and report through the server.
let page = { guarded: false, handOff: false, closesOnF8: false };
let events = [];
const waiters = [];
function record(name) {
  events.push({ name, at: performance.now() });
  for (const waiter of waiters.splice(0)) waiter();
}
async function eventSeen(name, { timeoutMs = 20000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (!events.some((event) => event.name === name)) {
    if (Date.now() > deadline) throw new Error(`the page never reported ${name}: ${JSON.stringify(events)}`);
    await Promise.race([new Promise((resolve) => waiters.push(resolve)), sleep(200)]);
  }
  return events.find((event) => event.name === name);
}

// The panel's page: a text area the user writes in; guarded, it asks to be
// left (the engine asks only once the user touched the page); with a hand-off,
// the user's first key starts the update hand-off; F8 lets go of the guard and
// closes the window from the page.
const panelPage = () => `<!doctype html><meta charset=utf-8><title>panel</title>
<script>
const report = (name) => fetch('/report?name=' + name, { method: 'POST' });
const guard = (event) => { event.preventDefault(); event.returnValue = 'unsaved'; };
${page.guarded ? "addEventListener('beforeunload', guard);" : ''}
${page.closesOnF8 ? `addEventListener('keydown', (event) => {
  if (event.key !== 'F8') return;
  removeEventListener('beforeunload', guard);
  report('closing').then(() => window.close());
});` : ''}
${page.handOff ? `addEventListener('keydown', async () => {
  const shell = window.kelvaShell;
  await shell.invoke('kelva_update_begin', { filename: 'kelva_2.0_amd64.deb', total: 4 });
  await shell.invoke('kelva_update_chunk', { data: btoa('test') });
  await shell.invoke('kelva_update_install', {});
  report('installed');
}, { once: true });` : ''}
addEventListener('load', () => report('loaded'));
</script>
<body><textarea style="width: 90vw; height: 90vh"></textarea></body>`;

const handlers = {
  '/app/workspace-admin': (request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    response.end(panelPage());
  },
  '/report': (request, response, url) => {
    record(url.searchParams.get('name'));
    response.end();
  },
};

const teardown = new Teardown();
let display;
let displayNumber;
before(async () => {
  ({ display, number: displayNumber } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers }));
});
after(() => teardown.run());

// A stand-in that the hand-off of a .deb starts.
const tools = { 'spd-say': '#!/bin/sh\nexit 0\n', 'xdg-open': '#!/bin/sh\nexit 0\n' };
const env = () => ({ ...process.env, DISPLAY: display });
const exitStatus = ({ code, signal }) => ({ code, signal });

// The shell on the panel page, which the user has clicked into and written in.
async function openPanel(kind) {
  page = kind;
  events = [];
  const shell = teardown.add(await runUndriven(shellBinary('kelva_workspace_admin'), { display, tools }));
  const [window] = await visibleWindowsOf(display, shell.pid);
  assert.ok(window, `no window: ${shell.stderr}`);
  await eventSeen('loaded');
  await run('xdotool', ['mousemove', '--window', String(window), '300', '300', 'click', '1'], { env: env() });
  await run('xdotool', ['type', 'draft'], { env: env() });
  return { shell, window };
}

async function pressKey(key) {
  await run('xdotool', ['key', key], { env: env() });
}

describe('a close request from the window manager', () => {
  it('on a page with unsaved work keeps the program running until the user answers the leave-page question', async () => {
    const { shell, window } = await openPanel({ guarded: true });
    await requestWindowClose(displayNumber, window);
    await sleep(1500);
    assert.ok(shell.running, `the program ended: ${shell.stderr}`);

    // Escape answers "Stay": the program and its window remain.
    await pressKey('Escape');
    await sleep(1000);
    assert.ok(shell.running, 'staying keeps the program');
    assert.deepEqual(await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 }), [window]);

    // Asked again and answered "Leave" (the question's default): the program ends with 0.
    await requestWindowClose(displayNumber, window);
    await sleep(1500);
    assert.ok(shell.running, 'asked again, the page holds on again');
    await pressKey('Return');
    assert.deepEqual(exitStatus(await exitWithin(shell, 10000)), { code: 0, signal: null });
  });

  it('declined, leaves the page\'s own window.close() as powerless as before the request', async () => {
    const { shell, window } = await openPanel({ guarded: true, closesOnF8: true });
    await requestWindowClose(displayNumber, window);
    await sleep(1500);
    await pressKey('Escape');
    await sleep(1000);
    assert.ok(shell.running, 'staying keeps the program');

    await pressKey('F8');
    await eventSeen('closing');
    await sleep(1500);
    assert.ok(shell.running, `the page's own close ended the program: ${shell.stderr}`);
    assert.deepEqual(await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 }), [window]);

    // The user's next request, with nothing left to ask, closes at once.
    await requestWindowClose(displayNumber, window);
    assert.deepEqual(exitStatus(await exitWithin(shell, 10000)), { code: 0, signal: null });
  });

  it('on a page without a guard ends the program at once with status 0', async () => {
    const { shell, window } = await openPanel({ guarded: false });
    const asked = performance.now();
    await requestWindowClose(displayNumber, window);
    const status = await exitWithin(shell, 10000);
    assert.deepEqual(exitStatus(status), { code: 0, signal: null }, status.stderr);
    assert.ok(status.endedAt - asked < 3000, `ended ${Math.round(status.endedAt - asked)} ms after the request`);
  });
});

describe('an exit the program requests', () => {
  it('is not held back by a guarded page: the update hand-off ends the program on time, with 0', async () => {
    const { shell } = await openPanel({ guarded: true, handOff: true });
    const installed = await eventSeen('installed');
    const status = await exitWithin(shell, 10000);
    assert.deepEqual(exitStatus(status), { code: 0, signal: null }, status.stderr);
    const gap = status.endedAt - installed.at;
    assert.ok(gap >= 500 && gap <= 3000, `ended ${Math.round(gap)} ms after the hand-off`);
  });
});
