// The program as installed on a fresh Debian 12 base system (the chroot that
// fresh_machine.sh prepares), started as a user would start it.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';

import { launch } from '../../../tests/e2e/lib/processes.mjs';
import { Teardown } from '../../../tests/e2e/lib/teardown.mjs';
import * as x11 from '../../../tests/e2e/lib/x11_properties.mjs';
import { startXvfb } from '../../../tests/e2e/lib/xvfb.mjs';

const manifest = JSON.parse(await readFile(new URL('../../manifest.json', import.meta.url), 'utf8'));
const title =
  '\u0645\u06CC\u0632\u0650 \u0641\u0631\u0645\u0627\u0646\u0650 \u0645\u062F\u06CC\u0631\u06CC\u062A\u0650 ' +
  '\u0641\u0636\u0627\u06CC\u0650 \u06A9\u0627\u0631\u06CC';

const root = process.env.KELVA_FRESH_ROOT;
const teardown = new Teardown();
let display;
let shell;
let windows;

before(async () => {
  assert.ok(root, 'KELVA_FRESH_ROOT must name the prepared system: run fresh_machine.sh');
  ({ display } = teardown.add(await startXvfb()));
  // chroot execs the program, so the pid is the program's.
  shell = teardown.add(
    launch('chroot', [root, 'env', '-i', 'PATH=/usr/bin:/bin', 'HOME=/root', `DISPLAY=${display}`, 'NO_AT_BRIDGE=1',
      manifest.programName]),
  );
  windows = await x11.visibleWindowsOf(display, shell.pid);
});
after(() => teardown.run());

describe('on a fresh Debian 12 with only the package and its dependencies installed', () => {
  it('the program starts from the search path and opens one window with its title', async () => {
    assert.equal(windows.length, 1, `windows: ${windows}; stderr:\n${shell.stderr}`);
    assert.equal(await x11.netWmName(display, windows[0]), title);
  });

  it('its window carries the identifier as WM_CLASS', async () => {
    assert.deepEqual(await x11.wmClass(display, windows[0]), {
      instance: manifest.identifier,
      windowClass: manifest.identifier,
    });
  });
});
