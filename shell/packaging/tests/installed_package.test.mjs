// The Debian package as installed on this machine: its files, its metadata,
// the validators, and the installed program's window under Xvfb.
// Run after `apt-get install ./kelva-workspace-admin_*.deb`, as scripts/ci-packaging does.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { runUndriven } from '../../../tests/e2e/lib/shell.mjs';
import { Teardown } from '../../../tests/e2e/lib/teardown.mjs';
import { requestWindowClose } from '../../../tests/e2e/lib/x11_client.mjs';
import * as x11 from '../../../tests/e2e/lib/x11_properties.mjs';
import { startXvfb } from '../../../tests/e2e/lib/xvfb.mjs';

const run = promisify(execFile);
const packageName = 'kelva-workspace-admin';
const identifier = 'io.kelva.desktop.workspace-admin';
const program = '/usr/bin/kelva_workspace_admin';
const desktopEntry = `/usr/share/applications/${identifier}.desktop`;
const metainfo = `/usr/share/metainfo/${identifier}.metainfo.xml`;
const iconSizes = [32, 128, 256, 512];
const iconFile = (size) => `/usr/share/icons/hicolor/${size}x${size}/apps/${identifier}.png`;
const title =
  '\u0645\u06CC\u0632\u0650 \u0641\u0631\u0645\u0627\u0646\u0650 \u0645\u062F\u06CC\u0631\u06CC\u062A\u0650 ' +
  '\u0641\u0636\u0627\u06CC\u0650 \u06A9\u0627\u0631\u06CC';
const manifest = JSON.parse(await readFile(new URL('../../manifest.json', import.meta.url), 'utf8'));

async function field(name) {
  const { stdout } = await run('dpkg-query', ['-W', `-f=\${${name}}`, packageName]);
  return stdout;
}

// Keys of the [Desktop Entry] group.
async function desktopKeys() {
  const text = await readFile(desktopEntry, 'utf8');
  return Object.fromEntries(
    text.split('\n').filter((line) => line.includes('=')).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
}

describe('the installed package', () => {
  it('holds the program, the desktop entry, the metainfo and one icon per shipped size, and nothing else', async () => {
    const { stdout } = await run('dpkg-query', ['-L', packageName]);
    const files = [];
    for (const entry of stdout.split('\n').filter(Boolean)) {
      const { stdout: kind } = await run('stat', ['-c', '%F', entry]);
      if (kind.trim() !== 'directory') files.push(entry);
    }
    assert.deepEqual(files.sort(), [program, desktopEntry, metainfo, ...iconSizes.map(iconFile)].sort());
  });

  it('is named with "-" for "_", has the manifest version and description, and depends on what the binary links', async () => {
    assert.equal(await field('Package'), packageName);
    assert.equal(await field('Version'), manifest.version);
    assert.equal(await field('Description'), manifest.packageDescription);
    const depends = (await field('Depends')).split(',').map((item) => item.trim().split(' ')[0]);
    for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libglib2.0-0', 'libc6']) {
      assert.ok(depends.includes(library), `Depends: ${depends.join(', ')}`);
    }
  });

  it('puts the program on the search path under its own name', async () => {
    const { stdout } = await run('sh', ['-c', 'command -v kelva_workspace_admin']);
    assert.equal(stdout.trim(), program);
  });

  it('has a desktop entry that starts the program and names the window class and icon by the identifier', async () => {
    const keys = await desktopKeys();
    assert.equal(keys.Type, 'Application');
    assert.equal(keys.Name, manifest.productName);
    assert.equal(keys.Comment, manifest.packageDescription);
    assert.equal(keys.Exec, manifest.programName);
    assert.equal(keys.Icon, identifier);
    assert.equal(keys.StartupWMClass, identifier);
  });

  it('has metainfo with the same id, launched by that desktop entry', async () => {
    const text = await readFile(metainfo, 'utf8');
    assert.match(text, new RegExp(`<id>${identifier.replaceAll('.', '\\.')}</id>`));
    assert.match(text, new RegExp(`<launchable type="desktop-id">${identifier.replaceAll('.', '\\.')}\\.desktop</launchable>`));
    assert.match(text, new RegExp(`<release version="${manifest.version.replaceAll('.', '\\.')}"`));
  });

  it('passes desktop-file-validate and appstreamcli validate', async () => {
    const desktop = await run('desktop-file-validate', [desktopEntry]);
    assert.equal(desktop.stdout.trim(), '', 'desktop-file-validate printed hints');
    await run('appstreamcli', ['validate', '--no-net', metainfo]);
  });

  it('installs each icon as a PNG of its directory size', async () => {
    for (const size of iconSizes) {
      const bytes = await readFile(iconFile(size));
      assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', iconFile(size));
      assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [size, size], iconFile(size));
    }
  });
});

describe('the installed program', () => {
  const teardown = new Teardown();
  let xvfb;
  let shell;
  let window;

  before(async () => {
    xvfb = teardown.add(await startXvfb());
    shell = teardown.add(await runUndriven(program, { display: xvfb.display }));
    const windows = await x11.visibleWindowsOf(xvfb.display, shell.pid);
    assert.equal(windows.length, 1, `visible windows of the installed program: ${windows}`);
    [window] = windows;
  });
  after(() => teardown.run());

  it('opens its window with the title', async () => {
    assert.equal(await x11.netWmName(xvfb.display, window), title);
  });

  it('groups under its desktop entry: WM_CLASS is the entry id and its StartupWMClass', async () => {
    const entryId = path.basename(desktopEntry, '.desktop');
    const { StartupWMClass } = await desktopKeys();
    assert.deepEqual(await x11.wmClass(xvfb.display, window), { instance: entryId, windowClass: entryId });
    assert.equal(StartupWMClass, entryId);
  });

  it('ends with status 0 when its window is closed', async () => {
    await requestWindowClose(xvfb.number, window);
    // An unreferenced timer, so that a prompt exit does not keep this file running.
    const status = await Promise.race([shell.exited, sleep(20000, null, { ref: false })]);
    assert.ok(status, 'still running 20 s after its window was asked to close');
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null });
  });
});
