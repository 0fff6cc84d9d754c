// Small things a daily user sees: the colour before the page's first paint,
// the window's icon in every shipped size, page dialogs under the product's
// name, and no sandbox folders piling up from earlier runs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { readReport } from './lib/probe.mjs';
import { scratchDirectory } from './lib/scratch.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { pressKeys } from './lib/x11_input.mjs';
import { netWmIcons, netWmName, visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';
import { pageFor } from './lib/pages.mjs';

const run = promisify(execFile);
const teardown = new Teardown();
let display;
let profile;
let shell;
let release;
const held = new Promise((resolve) => {
  release = resolve;
});
// Folders as earlier runs leave them: one of a process that ended, one of a
// process that runs (this test's own), and a link with a leftover's name.
const ended = 'webkit-99999999-1';
const running = `webkit-${process.pid}-1`;
const linked = 'webkit-99999998-1';

// The panel answers only when the test lets it, so the window shows what it
// has before the first paint for as long as the test looks.
async function heldPanel(request, response) {
  await held;
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  response.end(pageFor('/probe'));
}

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers: { '/app/workspace-admin': heldPanel } }));
  teardown.add({ stop: () => release() });
  profile = teardown.add(await makeProfile());
  const scratch = teardown.add(await scratchDirectory('kelva-e2e-leftovers-'));
  await writeFile(scratch.path('keep.txt'), 'mine');
  const flatpak = path.join(profile.runtime, '.flatpak');
  for (const name of [ended, running]) {
    await mkdir(path.join(flatpak, name), { recursive: true });
    await writeFile(path.join(flatpak, name, 'bwrapinfo.json'), '{}');
  }
  await symlink(path.dirname(scratch.path('keep.txt')), path.join(flatpak, linked));
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
});
after(() => teardown.run());

async function pixel(window, x, y) {
  const { stdout } = await run('import', ['-display', display, '-window', String(window), '-crop', `1x1+${x}+${y}`, 'txt:-'],
    { timeout: 10000 });
  return stdout.match(/#[0-9A-F]{6}/i)[0].toUpperCase();
}

describe('before the first paint', () => {
  it("the window shows the page's background, not the theme's grey", async () => {
    const [window] = await visibleWindowsOf(display, shell.pid);
    assert.deepEqual([await pixel(window, 640, 400), await pixel(window, 20, 20)], ['#FFFFFF', '#FFFFFF']);
    release();
    await readReport(shell.session);
  });
});

describe('sandbox folders of earlier runs', () => {
  it('those of ended processes are gone; a running one and a link are left alone', async () => {
    const names = await readdir(path.join(profile.runtime, '.flatpak'));
    assert.ok(!names.includes(ended), `folders: ${names}`);
    assert.ok(names.includes(running), `folders: ${names}`);
    assert.ok(names.includes(linked), `folders: ${names}`);
    // The shell's own web process has one of its own now.
    assert.ok(names.some((name) => /^webkit-\d+-\d+$/.test(name) && name !== running), `folders: ${names}`);
  });
});

describe("the window's icon", () => {
  it('offers every shipped size, the 32x32 image first', async () => {
    const [window] = await visibleWindowsOf(display, shell.pid);
    const sizes = (await netWmIcons(display, window)).map(({ width, height }) => `${width}x${height}`);
    // GDK leaves out images that would not fit one X request: here the 512x512 one.
    assert.deepEqual(sizes.slice(0, 3), ['32x32', '128x128', '256x256']);
  });
});

describe('page dialogs', () => {
  // The dialog the shell shows next, beside its main window.
  async function nextDialog(main) {
    const deadline = Date.now() + 10000;
    for (;;) {
      const others = (await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 })).filter((window) => window !== main);
      if (others.length === 1) return others[0];
      if (Date.now() > deadline) throw new Error(`dialog windows: ${others}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  it('alert, confirm and prompt are titled with the product name and answer the page', async () => {
    const [main] = await visibleWindowsOf(display, shell.pid);
    await shell.session.execute(`setTimeout(() => {
      alert('Saved');
      const confirmed = confirm('Delete it?');
      const refused = confirm('Really?');
      const name = prompt('Your name?', 'Ali');
      document.documentElement.dataset.dialogs = JSON.stringify({ confirmed, refused, name });
    }, 0)`);
    const answers = [['Return'], ['Return'], ['Escape'], ['ctrl+a', 'S', 'a', 'r', 'a', 'Return']];
    const titles = [];
    for (const keys of answers) {
      const dialog = await nextDialog(main);
      titles.push(await netWmName(display, dialog));
      await pressKeys(display, dialog, ...keys);
      const deadline = Date.now() + 5000;
      while ((await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 })).includes(dialog) && Date.now() < deadline)
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.deepEqual(titles, Array(4).fill('Kelva-workspace-admin'));
    const result = JSON.parse(await shell.session.execute('return document.documentElement.dataset.dialogs'));
    assert.deepEqual(result, { confirmed: true, refused: false, name: 'Sara' });
  });
});
