// The demo page in the real shell, driven through WebKitWebDriver: the
// identity shows, speech goes through the bridge to the speech client, and a
// complete update hand-off fills the bar, runs the test installer and ends the shell.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { argvRecorder, waitForRuns } from '../e2e/lib/argv_log.mjs';
import { scratchDirectory } from '../e2e/lib/scratch.mjs';
import { startShell } from '../e2e/lib/shell.mjs';
import { Teardown } from '../e2e/lib/teardown.mjs';
import { startXvfb } from '../e2e/lib/xvfb.mjs';

const manifest = JSON.parse(await readFile(new URL('../../shell/manifest.json', import.meta.url), 'utf8'));
const title =
  '\u0645\u06CC\u0632\u0650 \u0641\u0631\u0645\u0627\u0646\u0650 \u0645\u062F\u06CC\u0631\u06CC\u062A\u0650 ' +
  '\u0641\u0636\u0627\u06CC\u0650 \u06A9\u0627\u0631\u06CC';

function demoBinary() {
  const dir = process.env.KELVA_DEMO_BUILD_DIR;
  if (!dir) throw new Error('KELVA_DEMO_BUILD_DIR is not set: run tests/demo/run.sh <automation build of the demo preset>');
  const binary = path.join(dir, manifest.programName);
  if (!existsSync(binary)) throw new Error(`${binary} does not exist`);
  return binary;
}

// Resolves with the value once `probe` (a page expression) is truthy, inside the page.
function waitInPage(session, probe, { timeoutMs = 10000 } = {}) {
  return session.executeAsync(
    `const [timeoutMs, done] = arguments;
     const deadline = Date.now() + timeoutMs;
     const poll = () => {
       const value = (() => ${probe})();
       if (value || Date.now() > deadline) done(value ?? null);
       else setTimeout(poll, 25);
     };
     poll();`,
    [timeoutMs],
  );
}

// Settles with the exit status, or null when the process still runs after `ms`.
function exitWithin(shell, ms) {
  return Promise.race([shell.exited, sleep(ms, null, { ref: false })]);
}

async function fileWithin(file, ms) {
  const deadline = Date.now() + ms;
  while (!existsSync(file) && Date.now() < deadline) await sleep(50);
  return readFile(file, 'utf8');
}

const teardown = new Teardown();
let shell;
let speechLog;

before(async () => {
  const scratch = teardown.add(await scratchDirectory('kelva-demo-test-'));
  speechLog = scratch.path('spd-say.log');
  const { display } = teardown.add(await startXvfb());
  shell = teardown.add(
    await startShell(demoBinary(), { display, tools: { 'spd-say': argvRecorder(speechLog) } }),
  );
});
after(() => teardown.run());

describe('the demo page', () => {
  it('shows the identity that the app facility reports', async () => {
    await waitInPage(shell.session, `document.getElementById('page-url').textContent !== '…'`);
    const shown = await shell.session.execute(
      `return Object.fromEntries(['app-name', 'app-version', 'app-identifier', 'window-title', 'page-url']
         .map((id) => [id, document.getElementById(id).textContent]))`,
    );
    assert.deepEqual(
      { ...shown, 'page-url': new URL(shown['page-url']).pathname },
      {
        'app-name': manifest.productName,
        'app-version': manifest.version,
        'app-identifier': manifest.identifier,
        'window-title': title,
        'page-url': '/index.html',
      },
    );
  });

  it('speaks through the bridge: its Speak button reaches the speech client', async () => {
    const text = 'Demo speech check';
    await shell.session.execute(
      `document.getElementById('speech-text').value = arguments[0];
       document.getElementById('speak').click();`,
      [text],
    );
    const runs = await waitForRuns(speechLog, 2);
    const spoken = runs.find((argv) => argv.at(-1) === text);
    assert.ok(spoken, `spd-say runs: ${JSON.stringify(runs)}`);
    assert.deepEqual(spoken.slice(-4), ['-l', 'en', '--', text]);
  });

  // The pong goes to the ping's origin, kelva-app://localhost here.
  it(
    'shows that native speech exists once the bridge answers its ping',
    async () => {
      const state = await waitInPage(
        shell.session,
        `document.getElementById('speech-status').dataset.state !== 'asking' && document.getElementById('speech-status').dataset.state`,
      );
      assert.equal(state, 'available');
    },
  );

  it('runs the update hand-off: the bar climbs to 100, the installer runs and the shell ends with status 0', async () => {
    const outcome = await shell.session.executeAsync(
      `const done = arguments[0];
       const bar = document.getElementById('update-progress');
       const values = [];
       new MutationObserver(() => values.push(bar.value)).observe(bar, { attributes: true, attributeFilter: ['value'] });
       document.getElementById('run-update').click();
       const poll = () => {
         const state = document.body.dataset.update;
         if (state === 'installed' || state === 'failed') {
           done({ state, values, percent: document.getElementById('update-percent').textContent,
                  log: [...document.querySelectorAll('#update-log li')].map((item) => item.textContent) });
         } else setTimeout(poll, 10);
       };
       poll();`,
    );
    assert.equal(outcome.state, 'installed', outcome.log.join('\n'));
    const climbing = outcome.values.filter((value) => value > 0);
    assert.equal(climbing.at(-1), 100, `bar values: ${outcome.values}`);
    assert.ok(climbing.length > 2, `the bar showed no steps between 0 and 100: ${outcome.values}`);
    assert.ok(climbing.every((value, i) => i === 0 || value > climbing[i - 1]), `bar values: ${outcome.values}`);
    assert.equal(outcome.percent, '100%');

    const installer = path.join(shell.tmpdir, 'kelva-update', 'kelva-demo-installer.AppImage');
    assert.match(outcome.log.at(-1), new RegExp(`started ${installer.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} `));
    const status = await exitWithin(shell, 10000);
    assert.ok(status, 'the shell still runs 10 s after the hand-off');
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, status.stderr);
    assert.equal((await stat(installer)).size, 4096 * 12);
    assert.match(await fileWithin(path.join(shell.tmpdir, 'kelva-demo-installer.log'), 5000), /^kelva demo installer ran at \S+\n$/);
  });
});
