import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, beforeEach, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { launch } from './lib/processes.mjs';
import { otherWindows, pressKeys, waitForDialog, waitUntilGone } from './lib/save_dialog.mjs';
import { sessionBusAddress, startSessionBus } from './lib/session_bus.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { clickAt, pressKeys as pressInWindow } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const productName = 'Kelva-workspace-admin';
const identifier = 'io.kelva.desktop.workspace-admin';
const copied = 'words copied on another page';

// `/ask?do=clipboard|notifications`: the whole page is one button; a click
// reads the clipboard or asks to show notifications, and the outcome lands on
// <html data-report>. `/framed?src=` shows another page filling the window.
const ask = `
  const report = (value) => { document.documentElement.dataset.report = JSON.stringify(value); };
  document.documentElement.dataset.initial = Notification.permission;
  document.querySelector('button').addEventListener('click', () => {
    const wanted = new URLSearchParams(location.search).get('do');
    if (wanted === 'clipboard')
      navigator.clipboard.readText().then((text) => report({ read: text }), (error) => report({ refused: error.name }));
    else
      Notification.requestPermission().then((permission) => report({ permission }));
  });`;
const page = (body, script = '') =>
  `<!doctype html><meta charset=utf-8><style>html,body{margin:0;height:100%}
   button,iframe,textarea{position:fixed;inset:0;width:100%;height:100%;border:0}</style>
   <body>${body}<script>${script}</script>`;
const handlers = {
  '/ask': (request, response) => response.end(page('<button>go</button>', ask)),
  '/framed': (request, response, url) =>
    response.end(page(`<iframe name="inner" src="${url.searchParams.get('src').replaceAll('"', '')}"></iframe>`)),
  '/copy': (request, response) =>
    response.end(page(`<textarea>${copied}</textarea>`, "document.querySelector('textarea').select();")),
  '/notify': (request, response) =>
    response.end(page('', `
      document.documentElement.dataset.initial = Notification.permission;
      if (Notification.permission === 'granted') new Notification('Build finished', { body: 'All 12 checks passed' });`)),
};

const teardown = new Teardown();
let display;
let profile;
let notifications; // lines the notification server received
let shell;
let mainWindow;

// A session bus where the profile's shells look for one, and the stand-in
// notification service on it.
async function startNotificationService() {
  teardown.add(await startSessionBus(profile));
  const server = teardown.add(
    launch(shellBinary('notification_server'), [], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: sessionBusAddress(profile) },
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  let received = '';
  server.child.stdout.setEncoding('utf8').on('data', (text) => {
    received += text;
  });
  for (let tries = 0; !server.stderr.includes('ready'); tries++) {
    if (!server.running || tries > 100) throw new Error(`the notification server did not start: ${server.stderr}`);
    await sleep(50);
  }
  return { lines: () => received.split('\n').filter(Boolean).map((line) => line.split('\t')) };
}

async function start() {
  shell = await startShell(shellBinary('kelva_workspace_admin'), { display, profile });
  [mainWindow] = await visibleWindowsOf(display, shell.pid);
}

async function stop() {
  await shell?.stop();
  shell = null;
}

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers }));
  profile = teardown.add(await makeProfile());
  notifications = await startNotificationService();
  await start();
});
after(async () => {
  await stop();
  await teardown.run();
});

beforeEach(async () => {
  // A dialog a failed case left open would take the next case's answers.
  for (const stray of await otherWindows(display, shell.pid, [mainWindow], { timeoutMs: 0 })) {
    await pressKeys(display, stray, ['Escape']).catch(() => {});
  }
});

async function open(url) {
  await shell.session.navigate(url);
}

// What the page (or its one frame) reported, once it has.
async function report({ frame = false, timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  if (frame) await shell.session.switchToFrame('iframe');
  try {
    for (;;) {
      const text = await shell.session.execute('return document.documentElement.dataset.report ?? null;');
      if (text !== null) return JSON.parse(text);
      if (Date.now() > deadline) throw new Error('the page reported nothing');
      await sleep(100);
    }
  } finally {
    if (frame) await shell.session.switchToTopFrame();
  }
}

const initialPermission = () => shell.session.execute('return document.documentElement.dataset.initial;');

// A real click, so that the page has the user's gesture it needs to ask.
async function clickPage() {
  await clickAt(display, mainWindow, 300, 300);
}

// Puts `copied` on the clipboard from a page of another origin than the reader's.
async function copyText() {
  await open('https://a.b.kelva.io/copy');
  await pressInWindow(display, mainWindow, 'ctrl+c');
  await sleep(300);
}

async function askAndAnswer(url, keys) {
  await open(url);
  await clickPage();
  const dialog = await waitForDialog(display, shell.pid, [mainWindow]);
  assert.equal(dialog.title, productName);
  await pressKeys(display, dialog.window, keys);
  await waitUntilGone(display, shell.pid, dialog.window);
  return report();
}

// Waits long enough for a dialog the shell should not show, then checks.
async function assertNoDialog() {
  await sleep(2000);
  assert.deepEqual(await otherWindows(display, shell.pid, [mainWindow], { timeoutMs: 0 }), []);
}

async function storedAnswers() {
  return (await readFile(path.join(profile.data, identifier, 'permissions'), 'utf8')).split('\n').filter(Boolean).sort();
}

// First, while no answer is kept that could decide instead.
describe('other pages are refused without a dialog', () => {
  const cases = [
    ['a foreign frame inside the admitted page', 'https://panel.kelva.io/framed?src=https://foreign.test/ask?do=', true],
    ['a frame of another admitted origin inside the admitted page', 'https://panel.kelva.io/framed?src=https://a.b.kelva.io/ask?do=', true],
    ['a foreign page', 'https://foreign.test/ask?do=', false],
  ];
  for (const [name, url, frame] of cases) {
    it(`${name}: the clipboard and notifications`, async () => {
      await copyText();
      await open(`${url}clipboard`);
      await clickPage();
      assert.deepEqual(await report({ frame }), { refused: 'NotAllowedError' });
      await open(`${url}notifications`);
      await clickPage();
      assert.deepEqual(await report({ frame }), { permission: 'denied' });
      await assertNoDialog();
    });
  }
});

describe('an admitted page asks the user, once per origin', () => {
  it('reads the clipboard once the user allows it', async () => {
    await copyText();
    assert.deepEqual(await askAndAnswer('https://x.kelva.io/ask?do=clipboard', ['alt+a']), { read: copied });
  });

  it('is refused the clipboard when the user does not allow it, and is not asked again', async () => {
    await copyText();
    assert.deepEqual(await askAndAnswer('https://panel.kelva.io/ask?do=clipboard', ['alt+d']), { refused: 'NotAllowedError' });
    await open('https://panel.kelva.io/ask?do=clipboard');
    await clickPage();
    assert.deepEqual(await report(), { refused: 'NotAllowedError' });
    await assertNoDialog();
  });

  it('closing the dialog answers nothing: the page is refused now, and nothing is kept', async () => {
    assert.deepEqual(await askAndAnswer('https://panel.kelva.io/ask?do=notifications', ['Escape']), { permission: 'denied' });
    assert.deepEqual((await storedAnswers()).filter((line) => line.includes('notifications')), []);
  });

  it('shows notifications on the desktop once the user allows them', async () => {
    assert.deepEqual(await askAndAnswer('https://panel.kelva.io/ask?do=notifications', ['alt+a']), { permission: 'granted' });
    await open('https://panel.kelva.io/notify');
    const deadline = Date.now() + 10000;
    while (notifications.lines().length === 0 && Date.now() < deadline) await sleep(100);
    assert.deepEqual(notifications.lines(), [[productName, 'Build finished', 'All 12 checks passed']]);
  });

  it('a frame of the page\'s own origin is asked too', async () => {
    await open('https://a.b.kelva.io/framed?src=https://a.b.kelva.io/ask?do=notifications');
    await clickPage();
    const dialog = await waitForDialog(display, shell.pid, [mainWindow]);
    await pressKeys(display, dialog.window, ['Escape']);
    await waitUntilGone(display, shell.pid, dialog.window);
    assert.deepEqual(await report({ frame: true }), { permission: 'denied' });
  });

  it('keeps every answer in the data directory', async () => {
    assert.deepEqual(await storedAnswers(), [
      'allow clipboard https://x.kelva.io',
      'allow notifications https://panel.kelva.io',
      'deny clipboard https://panel.kelva.io',
    ]);
  });
});

describe('after a restart', () => {
  before(async () => {
    await stop();
    await start();
  });

  it('the remembered answers stand without a dialog', async () => {
    await copyText();
    await open('https://x.kelva.io/ask?do=clipboard');
    await clickPage();
    assert.deepEqual(await report(), { read: copied });

    await copyText();
    await open('https://panel.kelva.io/ask?do=clipboard');
    await clickPage();
    assert.deepEqual(await report(), { refused: 'NotAllowedError' });
    await assertNoDialog();
  });

  it('the page knows at once that it may notify, and its notifications arrive', async () => {
    const before = notifications.lines().length;
    await open('https://panel.kelva.io/notify');
    assert.equal(await initialPermission(), 'granted');
    const deadline = Date.now() + 10000;
    while (notifications.lines().length === before && Date.now() < deadline) await sleep(100);
    assert.deepEqual(notifications.lines().slice(before).map(([, summary]) => summary), ['Build finished']);
  });
});
