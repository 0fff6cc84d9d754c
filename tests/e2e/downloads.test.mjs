import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, beforeEach, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { otherWindows, pressKeys, waitForDialog, waitUntilGone } from './lib/save_dialog.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const productName = 'Kelva-workspace-admin';
const panel = 'https://panel.kelva.io';

// The bytes a download of `name` carries, different for each name.
const contentOf = (name) => `server's copy of ${name}\n`.repeat(50);

// A name outside printable ASCII goes in the header's UTF-8 form.
const dispositionOf = (name) =>
  /^[\x20-\x7e]*$/.test(name) && !name.includes('"')
    ? `attachment; filename="${name}"`
    : `attachment; filename*=UTF-8''${encodeURIComponent(name)}`;

// `/dl?name=` answers as an attachment; with `stall` it sends half and waits
// for `/release`, which breaks it off (or, with `finish`, sends the rest), so
// that a test sees the download under way.
let stalled = [];
const handlers = {
  '/dl': (request, response, url) => {
    const name = url.searchParams.get('name');
    const body = contentOf(name);
    response.writeHead(200, {
      'content-type': 'application/octet-stream',
      'content-disposition': dispositionOf(name),
      'content-length': String(Buffer.byteLength(body)),
    });
    if (url.searchParams.has('stall')) {
      response.write(body.slice(0, body.length / 2));
      stalled.push({ response, rest: body.slice(body.length / 2) });
    } else {
      response.end(body);
    }
  },
  '/release': (request, response, url) => {
    const finish = url.searchParams.has('finish');
    for (const waiting of stalled.splice(0)) finish ? waiting.response.end(waiting.rest) : waiting.response.destroy();
    response.end('released');
  },
  '/file.txt': (request, response) => {
    response.writeHead(200, { 'content-type': 'text/plain; charset=utf-8' });
    response.end('a plain text file');
  },
  '/page': (request, response, url) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(`<!doctype html><meta charset=utf-8><body>${url.searchParams.get('body') ?? ''}</body>`);
  },
};

const teardown = new Teardown();
let display;
let profile;
let shell;
let mainWindow;
let downloads;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers }));
  profile = teardown.add(await makeProfile());
  downloads = path.join(profile.home, 'Downloads');
  await writeFile(path.join(profile.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
  [mainWindow] = await visibleWindowsOf(display, shell.pid);
});
after(() => teardown.run());

beforeEach(async () => {
  // A dialog a failed case left open would take the next case's answers.
  for (const stray of await otherWindows(display, shell.pid, [mainWindow], { timeoutMs: 0 })) {
    await pressKeys(display, stray, ['Escape', 'Escape']).catch(() => {});
  }
  await rm(downloads, { recursive: true, force: true });
  await mkdir(downloads, { mode: 0o700 });
  await rm(path.join(profile.home, 'escape'), { force: true });
  await shell.session.navigate(`${panel}/page`);
});

// What the download folder holds, partial files included, name -> text.
async function folderContents() {
  const entries = {};
  for (const name of (await readdir(downloads)).sort()) {
    try {
      entries[name] = await readFile(path.join(downloads, name), 'utf8');
    } catch (error) {
      // A partial file renamed between the listing and the read.
      if (error.code !== 'ENOENT') throw error;
    }
  }
  return entries;
}

async function waitForContents(expected, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const contents = await folderContents();
    if (JSON.stringify(contents) === JSON.stringify(expected) || Date.now() > deadline) return contents;
    await sleep(100);
  }
}

const clickScript = (href, download) => `{
  const a = document.createElement('a');
  a.href = ${href};
  ${download === undefined ? '' : `a.download = ${JSON.stringify(download)};`}
  document.body.append(a);
  a.click();
}`;

async function waitForStall() {
  for (let tries = 0; stalled.length === 0; tries++) {
    assert.ok(tries < 100, 'the server never saw the transfer');
    await sleep(50);
  }
}

async function start(script) {
  await shell.session.execute(script);
  return waitForDialog(display, shell.pid, [mainWindow]);
}

// Waits long enough for a dialog the shell should not show, then checks.
async function assertNoDialog() {
  await sleep(2000);
  assert.deepEqual(await otherWindows(display, shell.pid, [mainWindow], { timeoutMs: 0 }), []);
}

describe('a download the panel starts asks where to save it', () => {
  it('proposes the suggested name in the download folder, and saves the whole file on accept', async () => {
    const dialog = await start(clickScript(`'/dl?name=report-2026.csv'`));
    assert.equal(dialog.title, productName);
    assert.deepEqual(await folderContents(), {}, 'nothing is written before the answer');
    await pressKeys(display, dialog.window, ['Return']);
    await waitUntilGone(display, shell.pid, dialog.window);
    assert.deepEqual(await waitForContents({ 'report-2026.csv': contentOf('report-2026.csv') }), {
      'report-2026.csv': contentOf('report-2026.csv'),
    });
  });

  it('writes nothing when the user cancels', async () => {
    const dialog = await start(clickScript(`'/dl?name=report-2026.csv'`));
    await pressKeys(display, dialog.window, ['Escape']);
    await waitUntilGone(display, shell.pid, dialog.window);
    await sleep(1000);
    assert.deepEqual(await folderContents(), {});
  });

  it('keeps the user’s file of that name byte for byte unless replacing it was confirmed', async () => {
    const mine = path.join(downloads, 'report-2026.csv');
    await writeFile(mine, 'the user’s own report\n');

    // Save, then "Cancel" in the question whether to replace, then cancel the dialog.
    let dialog = await start(clickScript(`'/dl?name=report-2026.csv'`));
    await pressKeys(display, dialog.window, ['Return']);
    const [question] = await otherWindows(display, shell.pid, [mainWindow, dialog.window]);
    assert.ok(question, 'the dialog asks before it replaces the file');
    await pressKeys(display, question, ['Escape']);
    await waitUntilGone(display, shell.pid, question);
    await pressKeys(display, dialog.window, ['Escape']);
    await waitUntilGone(display, shell.pid, dialog.window);
    await sleep(1000);
    assert.deepEqual(await folderContents(), { 'report-2026.csv': 'the user’s own report\n' });

    // The same, confirmed with "Replace" (the question's default button).
    dialog = await start(clickScript(`'/dl?name=report-2026.csv'`));
    await pressKeys(display, dialog.window, ['Return']);
    const [again] = await otherWindows(display, shell.pid, [mainWindow, dialog.window]);
    await pressKeys(display, again, ['Return']);
    await waitUntilGone(display, shell.pid, dialog.window);
    assert.deepEqual(await waitForContents({ 'report-2026.csv': contentOf('report-2026.csv') }), {
      'report-2026.csv': contentOf('report-2026.csv'),
    });
  });

  it('never shows a half file under the chosen name, and when the transfer breaks off leaves nothing and tells the user', async () => {
    const dialog = await start(clickScript(`'/dl?name=big.bin&stall=1'`));
    await pressKeys(display, dialog.window, ['Return']);
    await waitUntilGone(display, shell.pid, dialog.window);
    await waitForStall();
    await sleep(500);
    assert.ok(!('big.bin' in (await folderContents())), 'no file under the final name while it is incomplete');
    await fetch(`${panel}/release`).catch(() => {});
    const report = await waitForDialog(display, shell.pid, [mainWindow]);
    assert.equal(report.title, productName);
    assert.deepEqual(await folderContents(), {});
    await pressKeys(display, report.window, ['Return']);
    await waitUntilGone(display, shell.pid, report.window);
  });

  it('keeps a file of the chosen name that appeared while the download ran, saves beside it as "name (1)" and tells the user', async () => {
    const dialog = await start(clickScript(`'/dl?name=clash.pdf&stall=1'`));
    await pressKeys(display, dialog.window, ['Return']);
    await waitUntilGone(display, shell.pid, dialog.window);
    await waitForStall();
    await writeFile(path.join(downloads, 'clash.pdf'), 'written meanwhile\n');
    await writeFile(path.join(downloads, 'clash (2).pdf'), 'an older copy\n');
    await fetch(`${panel}/release?finish=1`);
    const expected = {
      'clash (1).pdf': contentOf('clash.pdf'),
      'clash (2).pdf': 'an older copy\n',
      'clash.pdf': 'written meanwhile\n',
    };
    assert.deepEqual(await waitForContents(expected), expected);
    const report = await waitForDialog(display, shell.pid, [mainWindow]);
    assert.equal(report.title, productName);
    await pressKeys(display, report.window, ['Escape']);
    await waitUntilGone(display, shell.pid, report.window);
  });

  // 121 two-byte letters and ".pdf" fit a file name (255 bytes); the longer
  // ones are cut by whole letters before the extension.
  const letter = '\u0641';
  const longNames = [
    ['a name the file system takes, though its partial file’s would not', `${letter.repeat(121)}.pdf`, `${letter.repeat(121)}.pdf`],
    ['a name of 255 bytes', `x${letter.repeat(125)}.pdf`, `x${letter.repeat(125)}.pdf`],
    ['a name too long for the file system', `x${letter.repeat(200)}.pdf`, `x${letter.repeat(125)}.pdf`],
    ['an overlong name of one-byte letters', `${'n'.repeat(300)}.tar.gz`, `${'n'.repeat(252)}.gz`],
  ];
  for (const [what, name, saved] of longNames) {
    it(`${what}: saved whole as a name that fits`, async () => {
      const dialog = await start(clickScript(`'/dl?name=' + encodeURIComponent(${JSON.stringify(name)})`));
      await pressKeys(display, dialog.window, ['Return']);
      await waitUntilGone(display, shell.pid, dialog.window);
      const expected = { [saved]: contentOf(name) };
      assert.deepEqual(await waitForContents(expected), expected);
      await assertNoDialog();
    });
  }

  const proposals = [
    ['<a download> of the panel’s own file', clickScript(`'/file.txt'`, 'named-by-link.txt'), 'named-by-link.txt'],
    ['a blob: link', clickScript(`URL.createObjectURL(new Blob(['made in the page']))`, 'made.txt'), 'made.txt'],
    ['a name with directory parts and a leading dot', clickScript(`'/dl?name=' + encodeURIComponent('../../.bashrc')`), 'bashrc'],
  ];
  for (const [what, script, proposed] of proposals) {
    it(`${what}: proposes "${proposed}" in the download folder`, async () => {
      const dialog = await start(script);
      await pressKeys(display, dialog.window, ['Return']);
      await waitUntilGone(display, shell.pid, dialog.window);
      const contents = await waitForContents({ [proposed]: 'any' }, { timeoutMs: 3000 });
      assert.deepEqual(Object.keys(contents), [proposed]);
    });
  }
});

describe('downloads the shell refuses outright: no dialog, no file', () => {
  const frameOf = (origin, body) =>
    `const f = document.createElement('iframe');
     f.src = '${origin}/page?body=' + encodeURIComponent(${JSON.stringify(body)});
     document.body.append(f);`;
  const foreignFrame = (body) => frameOf('https://foreign.test', body);
  const inFrame = (script) => `<script>${script}</script>`;
  const refused = [
    ['a foreign frame’s own attachment', foreignFrame('<iframe src="/dl?name=dropped-by-frame.sh"></iframe>')],
    ['a foreign frame that hides its referrer', foreignFrame('<iframe referrerpolicy="no-referrer" src="https://panel.kelva.io/dl?name=hidden.sh"></iframe>')],
    ['a foreign frame’s <a download>', foreignFrame(inFrame(clickScript(`'/dl?name=dropped-by-link.desktop'`, 'dropped-by-link.desktop')))],
    ['a foreign frame’s blob: link', foreignFrame(inFrame(clickScript(`URL.createObjectURL(new Blob(['x']))`, 'blob.sh')))],
    ['a foreign frame’s data: link', foreignFrame(inFrame(clickScript(`'data:text/plain,x'`, 'data.sh')))],
    ['a data: link, whose maker the engine does not tell', clickScript(`'data:text/plain,x'`, 'data.txt')],
    ['a frame of the panel host on a port the policy does not admit', frameOf('https://panel.kelva.io:8443', '<iframe src="/dl?name=port.sh"></iframe>')],
    ['a frame of the bare platform domain', frameOf('https://kelva.io', '<iframe src="/dl?name=bare.sh"></iframe>')],
  ];
  for (const [what, script] of refused) {
    it(what, async () => {
      await shell.session.execute(script);
      await assertNoDialog();
      assert.deepEqual(await folderContents(), {});
      assert.deepEqual((await readdir(profile.home)).sort(), ['Downloads'].sort());
    });
  }

  it('twenty requests at once, and more while the dialog is open: one dialog, one file', async () => {
    // <a download> turns each into a download at once, none waits for another.
    const burst = (from, to) =>
      Array.from({ length: to - from }, (_, index) => clickScript(`'/dl?name=parallel-${from + index}.txt'`, `parallel-${from + index}.txt`)).join('\n');
    const dialog = await start(burst(0, 20));
    await shell.session.execute(burst(20, 25));
    await sleep(1500);
    assert.deepEqual(await otherWindows(display, shell.pid, [mainWindow], { timeoutMs: 0 }), [dialog.window]);
    await pressKeys(display, dialog.window, ['Return']);
    await waitUntilGone(display, shell.pid, dialog.window);
    await assertNoDialog();
    const contents = await folderContents();
    const names = Object.keys(contents);
    assert.equal(names.length, 1, `files: ${names}`);
    assert.match(names[0], /^parallel-\d+\.txt$/);
    assert.equal(contents[names[0]], contentOf(names[0]));
  });
});

describe('without a download folder configured', () => {
  const group = new Teardown();
  let homeShell;
  let homeWindow;
  let home;
  before(async () => {
    const bare = group.add(await makeProfile());
    home = bare.home;
    homeShell = group.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile: bare }));
    [homeWindow] = await visibleWindowsOf(display, homeShell.pid);
    await homeShell.session.navigate(`${panel}/page`);
  });
  after(() => group.run());

  it('proposes the home folder, where the user’s file of that name stays unless replacing it was confirmed', async () => {
    await writeFile(path.join(home, 'notes.txt'), 'the user’s notes\n');
    await homeShell.session.execute(clickScript(`'/dl?name=notes.txt'`));
    const dialog = await waitForDialog(display, homeShell.pid, [homeWindow]);
    await pressKeys(display, dialog.window, ['Return']);
    const [question] = await otherWindows(display, homeShell.pid, [homeWindow, dialog.window]);
    assert.ok(question, 'the dialog asks before it replaces the file in the home folder');
    await pressKeys(display, question, ['Escape']);
    await waitUntilGone(display, homeShell.pid, question);
    await pressKeys(display, dialog.window, ['Escape']);
    await waitUntilGone(display, homeShell.pid, dialog.window);
    await sleep(1000);
    assert.equal(await readFile(path.join(home, 'notes.txt'), 'utf8'), 'the user’s notes\n');
    assert.deepEqual((await readdir(home)).sort(), ['notes.txt']);
  });
});
