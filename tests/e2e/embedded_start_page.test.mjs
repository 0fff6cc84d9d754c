import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { probeCalls } from './lib/pages.mjs';
import { expectedResults } from './lib/probe.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const teardown = new Teardown();
let session;

before(async () => {
  const { display } = teardown.add(await startXvfb());
  ({ session } = teardown.add(await startShell(shellBinary('kelva_e2e_embedded'), { display })));
});
after(() => teardown.run());

describe('a build whose panel address does not begin with "http" shows the embedded start page', () => {
  it('loads index.html from the embedded assets, not from the network', async () => {
    const url = new URL(await session.url());
    assert.doesNotMatch(url.protocol, /^https?:$/);
    assert.equal(url.pathname, '/index.html');
  });

  // The file's last line break lands in the body as a text node; nothing shows.
  it('is blank: no element in the body, no text, no title, no script', async () => {
    const page = await session.execute(`return {
      bodyElements: document.body.children.length,
      text: document.documentElement.textContent.trim(),
      title: document.title,
      scripts: document.scripts.length,
    }`);
    assert.deepEqual(page, { bodyElements: 0, text: '', title: '', scripts: 0 });
  });

  it('has the bridge installed', async () => {
    assert.equal(await session.execute('return window.__KELVA_DESKTOP__'), true);
  });

  it('is admitted as a local page: its commands answer', async () => {
    const results = await session.executeAsync(
      `const [calls, done] = arguments;
       (async () => {
         const results = [];
         for (const { command, args } of calls) {
           try { results.push({ command, ok: true, value: await window.kelvaShell.invoke(command, args) }); }
           catch (error) { results.push({ command, ok: false, error }); }
         }
         done(results);
       })();`,
      [probeCalls],
    );
    assert.deepEqual(results, expectedResults(true));
  });
});
