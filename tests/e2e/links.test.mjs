// Where links lead: new windows for web addresses go to the user's browser,
// mailto: and tel: to the desktop's handlers, any other program only for the
// admitted panel's links or after the user's word, a sign-in popup gets a
// window of the shell that the access policy admits nothing in (and what every
// view gets), and the main window's own navigations stay in it. The desktop's
// handlers are stand-ins of a fresh home.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { argvRecorder, recordedRuns, waitForRuns } from './lib/argv_log.mjs';
import { registerStandInHandlers } from './lib/default_handlers.mjs';
import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { expectedResults, readReport, refusal } from './lib/probe.mjs';
import { scratchDirectory } from './lib/scratch.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { descendantsNamed } from './lib/process_tree.mjs';
import { otherWindows, pressKeys as answerDialog, waitForDialog, waitUntilGone } from './lib/save_dialog.mjs';
import { Session } from './lib/webdriver.mjs';
import { requestWindowClose } from './lib/x11_client.mjs';
import { clickAt, pressKeys, typeKeys } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

// One link that fills its frame, so that a click on the frame's middle hits it.
const linkPage = (address) => `<!doctype html><style>html, body { margin: 0; height: 100%; }
a { display: block; height: 100%; font-size: 20px; }</style><a href="${address}">outside</a>`;

const links = {
  blank: '<a id="blank" target="_blank" href="https://foreign.test/probe?via=blank">blank</a>',
  open: `<button id="open" onclick="window.open('https://foreign.test/probe?via=open')">open</button>`,
  mail: '<a id="mail" href="mailto:someone@example.org?subject=Hello">mail</a>',
  tel: '<a id="tel" href="tel:+982100000000">tel</a>',
  popup: `<button id="popup" onclick="window.popup = window.open('https://a.b.kelva.io/popup', 'signin', 'width=480,height=560')">popup</button>`,
  away: '<a id="away" href="https://foreign.test/probe?via=away">away</a>',
  launch: '<a id="launch" href="x-launch-demo://panel/start?item=1">launch</a>',
  scripted: `<button id="scripted" onclick="location.href = 'x-launch-demo://panel/scripted'">scripted</button>`,
  foreign: '<iframe id="foreign" src="https://foreign.test/outside-link" width="320" height="48"></iframe>',
  data: `<iframe id="data" src="data:text/html,${encodeURIComponent(linkPage('x-launch-demo://data/start'))}" width="320" height="48"></iframe>`,
};

const linksPage = `<!doctype html><html><head><meta charset="utf-8"><title>links</title>
<style>a, button { display: block; margin: 8px; padding: 8px; font-size: 20px; }</style>
<script>
  document.documentElement.dataset.report = JSON.stringify({ load: String(Math.random()) });
  const messages = [];
  addEventListener('message', (event) => {
    messages.push({ origin: event.origin, data: event.data });
    document.documentElement.dataset.messages = JSON.stringify(messages);
  });
</script></head><body>${Object.values(links).join('\n')}</body></html>`;

// The popup tells its opener what it has and what a call got; on the opener's
// word it names its document, goes to an address or closes itself. All of it
// is a link into the call scheme.
const popupPage = `<!doctype html><html><head><meta charset="utf-8"><title>sign in</title><script>
const load = String(Math.random());
(async () => {
  let call;
  try { call = { ok: true, value: await window.kelvaShell.invoke('app.version', {}) }; }
  catch (error) { call = { ok: false, error }; }
  window.opener.postMessage({ from: 'popup', api: typeof window.kelvaShell, call }, '*');
})();
addEventListener('message', (event) => {
  if (event.data === 'close') window.close();
  if (event.data?.who) event.source.postMessage({ from: 'popup', load, who: event.data.who }, '*');
  if (event.data?.go) location.href = event.data.go;
});
</script><style>html, body { margin: 0; height: 100%; } a { display: block; height: 100%; }</style></head>
<body><a href="kelva-ipc://localhost/app.version">signing in</a></body></html>`;

const html = (body) => (request, response) => {
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  response.end(body);
};

const teardown = new Teardown();
let display;
let shell;
let window;
let displayNumber;
let log;
let handlerEnvironment;
let popupLoads = 0;

before(async () => {
  ({ display, number: displayNumber } = teardown.add(await startXvfb()));
  const popup = html(popupPage);
  teardown.add(await startOrigins({ handlers: {
    '/links': html(linksPage),
    '/popup': (request, response) => { popupLoads += 1; popup(request, response); },
    '/outside-link': html(linkPage('x-launch-demo://foreign/start')),
  } }));
  const scratch = teardown.add(await scratchDirectory('kelva-e2e-links-'));
  log = scratch.path('handled.log');
  const profile = teardown.add(await makeProfile());
  // Even were the call scheme a program's, a page could not start it.
  await registerStandInHandlers(profile, ['http', 'https', 'mailto', 'tel', 'x-launch-demo', 'kelva-ipc'], log);
  // The stand-in also keeps the environment it was started with, before it records its run.
  handlerEnvironment = scratch.path('handler.env');
  await writeFile(path.join(profile.bin, 'stand-in-handler'),
    argvRecorder(log).replace('\n', `\nenv > '${handlerEnvironment}'\n`), { mode: 0o755 });
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
  [window] = await visibleWindowsOf(display, shell.pid);
});
after(() => teardown.run());

async function openLinksPage() {
  await shell.session.navigate('https://panel.kelva.io/links');
  return readReport(shell.session);
}

async function click(id, button = 1) {
  const { x, y, width, height } = await shell.session.execute(
    `const r = document.getElementById(arguments[0]).getBoundingClientRect();
     return { x: r.x, y: r.y, width: r.width, height: r.height };`, [id]);
  await clickAt(display, window, x + width / 2, y + height / 2, button);
}

async function stillThePanel(report) {
  await sleep(500);
  assert.equal(await shell.session.url(), 'https://panel.kelva.io/links');
  assert.equal((await readReport(shell.session)).load, report.load, 'the same document');
  assert.deepEqual(await visibleWindowsOf(display, shell.pid), [window], 'no other window');
}

describe("a user's click", () => {
  const cases = [
    { id: 'blank', what: 'a target=_blank link opens in the default browser', address: 'https://foreign.test/probe?via=blank' },
    { id: 'open', what: 'window.open without features opens in the default browser', address: 'https://foreign.test/probe?via=open' },
    { id: 'mail', what: 'a mailto: link goes to the mail handler', address: 'mailto:someone@example.org?subject=Hello' },
    { id: 'tel', what: 'a tel: link goes to its handler', address: 'tel:+982100000000' },
  ];
  for (const { id, what, address } of cases) {
    it(`${what}; the panel stays as it was`, async () => {
      const report = await openLinksPage();
      const runs = (await recordedRuns(log)).length;
      await click(id);
      const seen = await waitForRuns(log, runs + 1);
      assert.deepEqual(seen.slice(runs), [[address]]);
      await stillThePanel(report);
    });
  }
});

describe('a link to any other program', () => {
  it('in the admitted panel starts it at once, without a question', async () => {
    const report = await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await click('launch');
    const seen = await waitForRuns(log, runs + 1);
    assert.deepEqual(seen.slice(runs), [['x-launch-demo://panel/start?item=1']]);
    await stillThePanel(report);
  });

  // Enter alone answers no.
  const asked = [
    { id: 'foreign', what: "in a foreign site's frame", address: 'x-launch-demo://foreign/start', decline: 'Escape' },
    { id: 'data', what: 'in a data: frame', address: 'x-launch-demo://data/start', decline: 'Return' },
    { id: 'scripted', what: "from the panel's script on a click", address: 'x-launch-demo://panel/scripted', decline: 'Escape' },
  ];
  for (const { id, what, address, decline } of asked) {
    it(`${what} starts nothing until the user says yes in the shell's dialog`, async () => {
      const report = await openLinksPage();
      const runs = (await recordedRuns(log)).length;
      await click(id);
      let dialog = await waitForDialog(display, shell.pid, [window]);
      assert.equal(dialog.title, 'Kelva-workspace-admin');
      await answerDialog(display, dialog.window, [decline]);
      await waitUntilGone(display, shell.pid, dialog.window);
      await sleep(500);
      assert.equal((await recordedRuns(log)).length, runs, 'nothing started on no');
      await click(id);
      dialog = await waitForDialog(display, shell.pid, [window]);
      await answerDialog(display, dialog.window, ['alt+o']);
      await waitUntilGone(display, shell.pid, dialog.window);
      const seen = await waitForRuns(log, runs + 1);
      assert.deepEqual(seen.slice(runs), [[address]]);
      await stillThePanel(report);
    });
  }
});

describe('the program a link starts', () => {
  it("gets the user's environment, without the rendering settings the shell gave the engine", async () => {
    await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await click('mail');
    await waitForRuns(log, runs + 1);
    const names = (await readFile(handlerEnvironment, 'utf8')).split('\n').map((line) => line.split('=')[0]);
    assert.ok(names.includes('HOME'), 'the environment was recorded');
    for (const name of ['GDK_GL', 'WEBKIT_DISABLE_DMABUF_RENDERER']) assert.ok(!names.includes(name), name);
  });
});

describe("the context menu's Open Link in New Window", () => {
  it('opens the link in the default browser; the panel stays as it was', async () => {
    const report = await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await click('away', 3);
    await sleep(500);
    // The menu's second item.
    await typeKeys(display, 'Down', 'Down', 'Return');
    const seen = await waitForRuns(log, runs + 1);
    assert.deepEqual(seen.slice(runs), [['https://foreign.test/probe?via=away']]);
    await stillThePanel(report);
  });
});

describe('without a user gesture', () => {
  it('script starts no outside program and opens no window', async () => {
    const report = await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await shell.session.execute(`
      window.open('https://foreign.test/probe?via=script');
      setTimeout(() => { location.href = 'mailto:unasked@example.org'; }, 0);`);
    await sleep(1500);
    assert.equal((await recordedRuns(log)).length, runs);
    await stillThePanel(report);
  });
});

describe('a sign-in popup', () => {
  it('opens as a window of its own, keeps its opener, is admitted no command and closes on window.close()', async () => {
    const report = await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await click('popup');
    const deadline = Date.now() + 10000;
    let windows;
    do {
      windows = await visibleWindowsOf(display, shell.pid);
      if (windows.length < 2) await sleep(100);
    } while (windows.length < 2 && Date.now() < deadline);
    assert.equal(windows.length, 2, 'a second window');
    let messages = null;
    while (!messages && Date.now() < deadline) {
      const text = await shell.session.execute('return document.documentElement.dataset.messages ?? null');
      messages = text && JSON.parse(text);
      if (!messages) await sleep(100);
    }
    // Admitted origin, but not the window the policy names.
    assert.deepEqual(messages, [{
      origin: 'https://a.b.kelva.io',
      data: { from: 'popup', api: 'object', call: { ok: false, error: refusal('app.version') } },
    }]);
    await shell.session.execute("window.popup.postMessage('close', '*')");
    do {
      windows = await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 });
      if (windows.length > 1) await sleep(100);
    } while (windows.length > 1 && Date.now() < deadline);
    assert.deepEqual(windows, [window], 'the popup closed');
    assert.equal(await shell.session.execute('return window.popup.closed'), true);
    assert.equal((await recordedRuns(log)).length, runs, 'nothing went to the browser');
    assert.equal((await readReport(shell.session)).load, report.load);
  });
});

describe("the main window's own navigations", () => {
  it('stay in it whatever the host, with calls refused there', async () => {
    await openLinksPage();
    const runs = (await recordedRuns(log)).length;
    await click('away');
    const report = await readReport(shell.session, { timeoutMs: 10000 });
    assert.equal(report.origin, 'https://foreign.test');
    assert.deepEqual(report.results, expectedResults(false));
    assert.equal((await recordedRuns(log)).length, runs);
  });
});

// Last: its process is killed, the panel's with it.
describe('a popup window, as every other view', () => {
  let popup;

  // The popup's document, as it names itself to its opener.
  async function popupDocument({ timeoutMs = 3000 } = {}) {
    const question = String(Math.random());
    const deadline = Date.now() + timeoutMs;
    let asked = 0;
    while (Date.now() < deadline) {
      // Asked again each second: a popup still loading misses the question.
      if (Date.now() - asked >= 1000) {
        await shell.session.execute('window.popup.postMessage({ who: arguments[0] }, "*")', [question]);
        asked = Date.now();
      }
      const seen = JSON.parse(await shell.session.execute('return document.documentElement.dataset.messages ?? "[]"'));
      const answer = seen.find((message) => message.data?.who === question);
      if (answer) return answer.data.load;
      await sleep(100);
    }
    return null;
  }

  async function popupLoadedAgain(loads, timeoutMs = 5000) {
    const deadline = Date.now() + timeoutMs;
    while (popupLoads === loads && Date.now() < deadline) await sleep(100);
    return popupLoads > loads;
  }

  before(async () => {
    await openLinksPage();
    await click('popup');
    [popup] = await otherWindows(display, shell.pid, [window]);
    assert.ok(popup, 'the popup opened');
    // Its first load, on a busy machine, may take a while.
    assert.ok(await popupDocument({ timeoutMs: 20000 }), 'the popup answers');
  });

  it("refuses a navigation into the call scheme, the user's click or a script's", async () => {
    const shown = await popupDocument();
    const runs = (await recordedRuns(log)).length;
    await clickAt(display, popup, 100, 100);
    await shell.session.execute("window.popup.postMessage({ go: 'kelva-ipc://localhost/app.version' }, '*')");
    await sleep(1000);
    assert.deepEqual(await otherWindows(display, shell.pid, [window], { count: 2, timeoutMs: 0 }), [popup], 'no dialog');
    assert.equal((await recordedRuns(log)).length, runs, 'nothing started');
    assert.equal(await popupDocument(), shown, 'the same document');
  });

  it('reloads on F5', async () => {
    const loads = popupLoads;
    await pressKeys(display, popup, 'F5');
    assert.ok(await popupLoadedAgain(loads), 'the popup loaded its page again');
  });

  it('comes back when its process ends', async () => {
    const loads = popupLoads;
    const pids = await descendantsNamed(shell.pid, 'WebKitWebProcess');
    assert.ok(pids.length > 0);
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    // The driver's session ended with the process it drove.
    await shell.session.delete().catch(() => {});
    shell.session = await Session.create(shell.session.base);
    assert.ok(await popupLoadedAgain(loads), 'the popup loaded its page again');
    await requestWindowClose(displayNumber, popup);
    await waitUntilGone(display, shell.pid, popup);
  });
});
