import assert from 'node:assert/strict';
import { readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { exitWithin } from './lib/processes.mjs';
import { descendantsNamed } from './lib/process_tree.mjs';
import { makeProfile, startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { Session } from './lib/webdriver.mjs';
import { requestWindowClose } from './lib/x11_client.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const identifier = 'io.kelva.desktop.workspace-admin';
const panel = 'https://panel.kelva.io';

// The panel's sign-in as a server does it: cookies the page's script cannot
// read, one for a year and one for the session. `/cookies/seen` records what
// each request carried.
const seen = [];
const handlers = {
  '/cookies/set': (request, response, url) => {
    const name = url.searchParams.get('name') ?? 'signed-in';
    response.writeHead(200, {
      'content-type': 'text/html; charset=utf-8',
      'set-cookie': [
        `${name}=kept; Max-Age=31536000; Path=/; Secure; HttpOnly`,
        `${name}-session=tab; Path=/; Secure; HttpOnly`,
      ],
    });
    response.end('<!doctype html><title>set</title>');
  },
  '/cookies/seen': (request, response) => {
    seen.push(request.headers.cookie ?? '');
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    response.end('<!doctype html><title>seen</title>');
  },
};

// The cookie names the server received on a fresh request, sorted.
async function cookiesSeen(session) {
  await session.navigate(`${panel}/cookies/seen?${Math.random()}`);
  const header = seen.at(-1);
  return header
    .split(';')
    .map((pair) => pair.trim())
    .filter(Boolean)
    .sort();
}

const modeOf = async (file) => (await stat(file)).mode & 0o7777;

const teardown = new Teardown();
let display;
let profile;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers }));
  profile = teardown.add(await makeProfile());
});
after(() => teardown.run());

async function closeByWindowManager(shell) {
  const windows = await visibleWindowsOf(display, shell.pid);
  assert.equal(windows.length, 1, `windows: ${windows}`);
  await requestWindowClose(Number(display.slice(1)), windows[0]);
  const status = await exitWithin(shell, 20000).catch(async (error) => {
    throw new Error(`${error.message}; windows now ${await visibleWindowsOf(display, shell.pid, { timeoutMs: 0 })}\n${shell.stderr}`);
  });
  assert.equal(status.code, 0, status.stderr);
}

describe('cookies across a restart', () => {
  it('the server sees exactly the persistent cookie after the window was closed and the program started again', async () => {
    const first = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
    await first.session.navigate(`${panel}/cookies/set`);
    assert.deepEqual(await cookiesSeen(first.session), ['signed-in-session=tab', 'signed-in=kept']);
    await closeByWindowManager(first);

    const second = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
    assert.deepEqual(await cookiesSeen(second.session), ['signed-in=kept']);
    await second.stop();
  });

  it('keeps the store private to the user: directory 0700, every file of it 0600', async () => {
    const directory = path.join(profile.data, identifier);
    assert.equal(await modeOf(directory), 0o700);
    const files = (await readdir(directory)).filter((name) => name.startsWith('cookies.sqlite'));
    assert.ok(files.includes('cookies.sqlite'), `files: ${files}`);
    for (const file of files) assert.equal(await modeOf(path.join(directory, file)), 0o600, file);
  });
});

describe('cookies when the engine’s network process dies mid-session', () => {
  it('a cookie set before the network process was killed still reaches the server afterwards', async () => {
    const shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display, profile }));
    await shell.session.navigate(`${panel}/cookies/set?name=late`);
    assert.deepEqual(await cookiesSeen(shell.session), ['late-session=tab', 'late=kept', 'signed-in=kept']);

    const network = await descendantsNamed(shell.pid, 'WebKitNetworkProcess');
    assert.equal(network.length, 1, `network processes: ${network}`);
    process.kill(network[0], 'SIGKILL');
    for (let tries = 0; (await descendantsNamed(shell.pid, 'WebKitNetworkProcess')).includes(network[0]); tries++) {
      assert.ok(tries < 100, 'the killed network process is still listed');
      await sleep(50);
    }

    // The driver's session ends with the network process; a new one drives the same window.
    let after = null;
    for (let tries = 0; !after; tries++) {
      after = await cookiesSeen(shell.session).catch(async (error) => {
        if (tries >= 20) throw error;
        await sleep(250);
        if (/invalid session id/.test(error.message)) shell.session = await Session.create(shell.session.base);
        return null;
      });
    }
    // The persistent ones were on disk. Whether a session cookie outlives the process is the
    // engine's affair (it may hand its copy to the new one), so it is not asked here.
    assert.deepEqual(after.filter((cookie) => !cookie.includes('-session=')), ['late=kept', 'signed-in=kept']);
    const [replacement] = await descendantsNamed(shell.pid, 'WebKitNetworkProcess');
    assert.ok(replacement && replacement !== network[0], 'a new network process serves the page');
    await shell.stop();
  });
});
