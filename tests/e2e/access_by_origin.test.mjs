import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startPanelShell } from './lib/panel_shell.mjs';
import { expectedResults, openProbe, readReport } from './lib/probe.mjs';
import { Teardown } from './lib/teardown.mjs';

const teardown = new Teardown();
let session;

before(async () => {
  ({ session } = await startPanelShell(teardown));
});
after(() => teardown.run());

describe('calls from a top-level page are judged by its origin', () => {
  const pages = [
    { url: 'https://panel.kelva.io/probe', admitted: true },
    { url: 'https://a.b.kelva.io/probe', admitted: true },
    { url: 'https://x.kelva.io/probe', admitted: true },
    { url: 'https://panel.kelva.io:8443/probe', admitted: false },
    { url: 'https://a.b.kelva.io:8443/probe', admitted: false },
    { url: 'http://panel.kelva.io/probe', admitted: false },
    { url: 'https://kelva.io/probe', admitted: false },
    { url: 'https://evilkelva.io/probe', admitted: false },
    { url: 'https://kelva.io.evil.test/probe', admitted: false },
    { url: 'https://foreign.test/probe', admitted: false },
  ];
  for (const { url, admitted } of pages) {
    it(`${url} is ${admitted ? 'admitted' : 'refused'}`, async () => {
      const report = await openProbe(session, url);
      assert.equal(report.origin, new URL(url).origin);
      assert.deepEqual(report.results, expectedResults(admitted));
      // The bridge runs in every top-level document, whatever its origin.
      assert.equal(report.bridgeBeforeScripts, true);
    });
  }
});

describe('a page that navigates away', () => {
  it('loses access as soon as the foreign document replaces it', async () => {
    await session.navigate('https://panel.kelva.io/leave');
    const report = await readReport(session);
    assert.deepEqual(report.before, { ok: true, value: '1.0.0' }, 'the leaving page itself was admitted');
    assert.equal(report.origin, 'https://foreign.test');
    assert.deepEqual(report.results, expectedResults(false));
  });
});

describe('the bridge is in place before the page scripts of a new top-level document', () => {
  it('after a reload and after a page-initiated navigation', async () => {
    const first = await openProbe(session, 'https://panel.kelva.io/probe');
    await session.execute('location.reload()');
    const reloaded = await readReport(session, { unlike: first.load });
    assert.equal(reloaded.bridgeBeforeScripts, true, 'after reload');
    await session.execute("location.assign('https://a.b.kelva.io/probe')");
    const navigated = await readReport(session, { unlike: reloaded.load });
    assert.equal(navigated.origin, 'https://a.b.kelva.io');
    assert.equal(navigated.bridgeBeforeScripts, true, 'after navigation');
  });
});
