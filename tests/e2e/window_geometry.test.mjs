import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);

// Where the X server has the window, and how big.
async function geometry(display, window) {
  const { stdout } = await run('xwininfo', ['-id', String(window)], { env: { ...process.env, DISPLAY: display } });
  const field = (name) => Number(stdout.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

const teardown = new Teardown();
let shell;
let display;
let mainWindow;
let initial;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins());
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display }));
  [mainWindow] = await visibleWindowsOf(display, shell.pid);
  initial = await geometry(display, mainWindow);
});
after(() => teardown.run());

// Each script asks the top window to move and resize, every way a page can.
const requests = {
  'its own methods': `resizeTo(200, 150); moveTo(1500, 900); resizeBy(-300, -300); moveBy(100, 100);`,
  'methods borrowed from a new frame of its own': `
    const f = document.createElement('iframe');
    document.body.append(f);
    const w = f.contentWindow;
    w.resizeTo.call(top, 200, 150); w.moveTo.call(top, 1500, 900);
    w.resizeBy.call(top, -300, -300); w.moveBy.call(top, 100, 100);`,
  'methods put back from the prototype chain': `
    delete window.resizeTo; delete window.moveTo;
    (Object.getPrototypeOf(window).resizeTo ?? resizeTo).call(window, 200, 150);
    (Object.getPrototypeOf(window).moveTo ?? moveTo).call(window, 1500, 900);`,
};

for (const [page, address] of [
  ['the panel', 'https://panel.kelva.io/blank'],
  ['a foreign top-level page', 'https://foreign.test/blank'],
]) {
  describe(`${page} cannot move or resize the window`, () => {
    for (const [how, script] of Object.entries(requests)) {
      it(`through ${how}`, async () => {
        await shell.session.navigate(address);
        await shell.session.execute(script);
        await sleep(500); // the engine waits up to 200 ms for the window to follow
        assert.deepEqual(await geometry(display, mainWindow), initial);
      });
    }
  });
}
