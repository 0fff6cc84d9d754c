import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, it } from 'node:test';
import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { clickButton, pressKeys } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const teardown = new Teardown();
let display, shell, window;
function eventsPage(request, response, url) {
  const prevent = url.searchParams.get('prevent') ?? '';
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  response.end(`<!doctype html><meta charset="utf-8"><title>events</title><body style="height:5000px">
  <textarea id=t></textarea>
  <script>
  window.seen = [];
  const prevent = ${JSON.stringify(prevent)}.split(',');
  for (const type of ['keydown','keyup','wheel','mousedown','mouseup','auxclick','click','contextmenu']) {
    addEventListener(type, (e) => {
      seen.push({ type, key: e.key, code: e.code, ctrl: e.ctrlKey, alt: e.altKey, button: e.button, dy: e.deltaY });
      if (prevent.includes(type)) e.preventDefault();
    }, { passive: false });
  }
  </script>`);
}
before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers: { '/events': eventsPage } }));
  shell = await startShell(shellBinary('kelva_workspace_admin'), { display, profile: teardown.add(await makeProfile()) });
  [window] = await visibleWindowsOf(display, shell.pid);
  teardown.add({ stop: () => shell.stop() });
});
after(() => teardown.run());

async function trial(prevent, act, label) {
  await shell.session.navigate('https://panel.kelva.io/events?prevent=' + prevent + '&n=' + Math.random());
  const url = await shell.session.url();
  await act();
  await sleep(700);
  const now = await shell.session.url();
  const seen = await shell.session.execute('return JSON.stringify(seen)').catch((e) => 'ERR ' + e.message);
  const zoom = await shell.session.execute('return window.outerWidth / window.innerWidth').catch(() => '?');
  const scrollY = await shell.session.execute('return scrollY').catch(() => '?');
  console.log(`### ${label} prevent=${prevent} navigated=${url !== now} zoom=${zoom} scrollY=${scrollY} seen=${seen}`);
  await pressKeys(display, window, 'ctrl+0');
}
it('observe', async () => {
  for (const prevent of ['', 'keydown,wheel,mousedown,mouseup,auxclick']) {
    await trial(prevent, () => pressKeys(display, window, 'F5'), 'F5');
    await trial(prevent, () => pressKeys(display, window, 'ctrl+r'), 'ctrl+r');
    await trial(prevent, () => pressKeys(display, window, 'ctrl+plus'), 'ctrl+plus');
    await trial(prevent, () => pressKeys(display, window, 'alt+Left'), 'alt+Left');
    await trial(prevent, () => clickButton(display, window, 4, { holding: 'ctrl' }), 'ctrl+wheelup');
    await trial(prevent, () => clickButton(display, window, 5, { holding: 'ctrl' }), 'ctrl+wheeldown');
    await trial(prevent, () => clickButton(display, window, 8), 'button8');
  }
});
