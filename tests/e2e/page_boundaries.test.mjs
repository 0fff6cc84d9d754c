// What an admitted frame inside the panel may not do: pass for the shell with
// one of the application's own events, or read the panel's full address.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { invokeIn } from './lib/page_calls.mjs';
import { startPanelShell } from './lib/panel_shell.mjs';
import { Teardown } from './lib/teardown.mjs';

const teardown = new Teardown();
let session;
const panelAddress = 'https://panel.kelva.io/blank#access_token=secret-of-the-panel';

before(async () => {
  ({ session } = await startPanelShell(teardown));
  await session.navigate(panelAddress);
  // The panel listens to the shell's progress event and to one of its own.
  const listening = await session.executeAsync(
    `const done = arguments[0];
     window.heard = [];
     Promise.all(['kelva://update-progress', 'panel:note'].map((name) =>
       window.kelvaShell.event.listen(name, (event) => window.heard.push({ event: event.event, payload: event.payload }))))
       .then(() => {
         const frame = document.createElement('iframe');
         frame.name = 'admitted';
         frame.onload = () => done('ready');
         frame.src = 'https://a.b.kelva.io/blank';
         document.body.appendChild(frame);
       }, (error) => done(String(error)));`,
  );
  assert.equal(listening, 'ready');
});
after(() => teardown.run());

async function inFrame(action) {
  await session.switchToFrame('iframe[name="admitted"]');
  try {
    return await action();
  } finally {
    await session.switchToTopFrame();
  }
}

async function heardByThePanel() {
  // Events travel on their own stream: give a stray one time to arrive.
  await new Promise((resolve) => setTimeout(resolve, 500));
  return session.execute('return window.heard;');
}

describe("an admitted frame of another origin inside the panel", () => {
  it("cannot emit the application's events; the panel hears nothing", async () => {
    const reply = await inFrame(() => invokeIn(session, 'event.emit', { event: 'kelva://update-progress', payload: { percent: 100 } }));
    assert.deepEqual(reply, { ok: false, error: 'event kelva://update-progress is emitted only by the application' });
    assert.deepEqual(await heardByThePanel(), []);
  });

  it('cannot emit any other name under the reserved prefix either', async () => {
    for (const event of ['kelva://', 'kelva://anything-else']) {
      const reply = await inFrame(() => invokeIn(session, 'event.emit', { event, payload: null }));
      assert.equal(reply.ok, false, event);
    }
    assert.deepEqual(await heardByThePanel(), []);
  });

  it("still emits names of the pages' own", async () => {
    const reply = await inFrame(() => invokeIn(session, 'event.emit', { event: 'panel:note', payload: 'from the frame' }));
    assert.deepEqual(reply, { ok: true, value: null });
    assert.deepEqual(await heardByThePanel(), [{ event: 'panel:note', payload: 'from the frame' }]);
  });

  it("cannot read the panel's address", async () => {
    const reply = await inFrame(() => invokeIn(session, 'webview.url'));
    assert.deepEqual(reply, { ok: false, error: "webview.url is answered only to the top document's origin" });
  });
});

describe('the panel itself', () => {
  it('reads its own full address', async () => {
    assert.deepEqual(await invokeIn(session, 'webview.url'), { ok: true, value: panelAddress });
  });

  it("cannot emit the application's events either", async () => {
    const reply = await invokeIn(session, 'event.emit', { event: 'kelva://update-progress', payload: { percent: 1 } });
    assert.equal(reply.ok, false);
    assert.deepEqual(await heardByThePanel(), [{ event: 'panel:note', payload: 'from the frame' }]);
  });
});
