import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { frameNames, probeCalls } from './lib/pages.mjs';
import { startPanelShell } from './lib/panel_shell.mjs';
import { expectedResults, openProbe, readReport } from './lib/probe.mjs';
import { Teardown } from './lib/teardown.mjs';

const teardown = new Teardown();
let session;

before(async () => {
  ({ session } = await startPanelShell(teardown));
});
after(() => teardown.run());

async function frameReport(name) {
  await session.switchToTopFrame();
  await session.switchToFrame(`iframe[name="${name}"]`);
  try {
    return await readReport(session);
  } finally {
    await session.switchToTopFrame();
  }
}

describe('each frame of an admitted page is judged by its own origin', () => {
  let top;
  before(async () => {
    top = await openProbe(session, 'https://panel.kelva.io/frames');
  });

  it('the admitted page itself', () => {
    assert.equal(top.origin, 'https://panel.kelva.io');
    assert.deepEqual(top.results, expectedResults(true));
    assert.equal(top.bridgeBeforeScripts, true);
  });

  const frames = [
    { name: 'same-origin', origin: 'https://panel.kelva.io', admitted: true },
    { name: 'same-site', origin: 'https://a.b.kelva.io', admitted: true },
    { name: 'cross-site', origin: 'https://foreign.test', admitted: false },
    { name: 'sandboxed', origin: 'null', admitted: false },
  ];
  for (const { name, origin, admitted } of frames) {
    it(`a ${name} frame (${origin}) is ${admitted ? 'admitted' : 'refused'}`, async () => {
      const report = await frameReport(name);
      assert.equal(report.origin, origin);
      assert.deepEqual(report.results, expectedResults(admitted));
    });
  }

  it('no child frame gets the bridge', async () => {
    for (const name of frameNames) {
      const report = await frameReport(name);
      assert.equal(report.bridgeBeforeScripts, false, name);
    }
  });

  it("a frame of the bare domain cannot borrow its admitted parent's rights through document.domain", async () => {
    const report = await frameReport('borrower');
    assert.equal(report.origin, 'https://kelva.io');
    assert.deepEqual(
      report.results.map(({ command, ok }) => ({ command, ok })),
      probeCalls.map(({ command }) => ({ command, ok: false })),
      JSON.stringify(report.results),
    );
    for (const { error } of report.results) assert.match(error, /^thrown SecurityError/);
    assert.equal(report.domain, 'refused: SecurityError');
  });
});

describe('the embedded assets stay out of reach of remote pages', () => {
  it('a remote page cannot frame the embedded start page', async () => {
    await session.navigate('https://panel.kelva.io/blank');
    const seen = await session.executeAsync(
      `const done = arguments[0];
       const frame = document.createElement('iframe');
       frame.onload = () => {
         try { done('reachable ' + frame.contentWindow.location.href); } catch (_) { done('loaded cross-origin'); }
       };
       frame.src = 'kelva-app://localhost/index.html';
       document.body.appendChild(frame);
       setTimeout(() => done('no load'), 3000);`,
    );
    // A blocked load leaves the frame on an empty document of the parent's own origin.
    assert.notEqual(seen, 'loaded cross-origin');
  });

  it('a remote page cannot navigate the window to the embedded start page', async () => {
    await session.navigate('https://panel.kelva.io/blank');
    await session.execute(`location.href = 'kelva-app://localhost/index.html';`);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await session.url(), 'https://panel.kelva.io/blank');
  });
});
