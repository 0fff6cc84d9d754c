import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { exitWithin } from './lib/processes.mjs';
import { runUndriven } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { watchTopLevelMaps } from './lib/x11_map_watch.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const teardown = new Teardown();
let maps;
let status;

before(async () => {
  const { display, number } = teardown.add(await startXvfb());
  maps = teardown.add(await watchTopLevelMaps(display, number));
  const shell = teardown.add(await runUndriven(shellBinary('kelva_e2e_invalid_url'), { display }));
  status = await exitWithin(shell, 30000);
  await maps.settle();
});
after(() => teardown.run());

describe('a build whose panel address is just "http"', () => {
  it('ends abnormally', () => {
    assert.notEqual(status.code, 0, `exit code ${status.code}, signal ${status.signal}`);
  });

  it('says why on stderr, with the parser’s reason', () => {
    assert.match(status.stderr, /invalid KELVA_PANEL_URL: \S/);
  });

  it('never maps a window', () => {
    assert.deepEqual(maps.managedWindows(), []);
  });
});
