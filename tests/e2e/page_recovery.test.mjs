// The way back to the panel: after the page's process dies, when the server or
// the network is away at start, and (never) past an untrusted certificate.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import https from 'node:https';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { setDefaultRoute } from './lib/network_route.mjs';
import { descendantsNamed } from './lib/process_tree.mjs';
import { invokeIn } from './lib/page_calls.mjs';
import { startOrigins } from './lib/origins.mjs';
import { readReport } from './lib/probe.mjs';
import { scratchDirectory } from './lib/scratch.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { Session } from './lib/webdriver.mjs';
import { pressKeys } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const panelUrl = 'https://panel.kelva.io/app/workspace-admin?standalone=1';
const teardown = new Teardown();
let display;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  setDefaultRoute(true);
  teardown.add({ stop: () => setDefaultRoute(false) });
});
after(() => teardown.run());

const startPanel = () => startShell(shellBinary('kelva_workspace_admin'), { display });

// What the shell's error page shows, once it shows; null while it does not.
async function errorPage(session) {
  return session.execute(`
    const html = document.documentElement;
    if (!html.dataset.kind) return null;
    const shown = (selector) => [...document.querySelectorAll(selector)]
      .filter((element) => getComputedStyle(element).display !== 'none').map((element) => element.textContent.trim());
    return { kind: html.dataset.kind, origin: self.origin, headings: shown('h1'), addresses: shown('.address'),
             reasons: shown('.reason'), again: shown('.again'), link: document.querySelector('.again').href };`);
}

async function waitFor(what, probe, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeoutMs} ms`);
    await sleep(50);
  }
}

const waitForErrorPage = (session, kind, timeoutMs = 10000) =>
  waitFor(`error page "${kind}"`, async () => {
    const page = await errorPage(session);
    return page?.kind === kind ? page : null;
  }, timeoutMs);

const webProcessPids = (pid) => descendantsNamed(pid, 'WebKitWebProcess');

// The driver's session ends with the web process it drove; the test takes a
// new one on the same driver, as it would after any crash.
async function killWebProcesses(shell, session) {
  const pids = await webProcessPids(shell.pid);
  assert.ok(pids.length > 0, 'the shell has a web process');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  await session.delete().catch(() => {});
  return { pids, session: await Session.create(session.base) };
}

describe('the page comes back after its process is killed', () => {
  const own = new Teardown();
  let shell;
  let session;
  before(async () => {
    own.add(await startOrigins());
    shell = own.add(await startPanel());
    ({ session } = shell);
  });
  after(async () => {
    await session.delete().catch(() => {});
    await own.run();
  });

  it('reloads at once: a new panel document whose calls are admitted', async () => {
    const first = await readReport(session);
    const killedAt = Date.now();
    let killed;
    ({ pids: killed, session } = await killWebProcesses(shell, session));
    const next = await readReport(session, { unlike: first.load, timeoutMs: 2000 });
    assert.ok(Date.now() - killedAt <= 2000);
    assert.equal(next.origin, 'https://panel.kelva.io');
    assert.equal(next.bridgeBeforeScripts, true);
    assert.deepEqual(next.results[0], { command: 'app.version', ok: true, value: '1.0.0' });
    assert.deepEqual(await invokeIn(session, 'app.version'), { ok: true, value: '1.0.0' });
    assert.ok((await webProcessPids(shell.pid)).every((pid) => !killed.includes(pid)), 'a new web process serves it');
  });

  it('the third end within a minute shows the error page, which stays and admits no call', async () => {
    const report = await readReport(session);
    ({ session } = await killWebProcesses(shell, session));
    await readReport(session, { unlike: report.load, timeoutMs: 2000 });
    ({ session } = await killWebProcesses(shell, session));
    const page = await waitForErrorPage(session, 'crashed', 2000);
    assert.equal(page.headings.length, 2, 'one heading per language');
    assert.deepEqual(page.addresses, [panelUrl, panelUrl]);
    assert.match(page.reasons[1], /crashed/);
    // An opaque origin: no grant of any policy can match it.
    assert.equal(page.origin, 'null');
    assert.equal((await invokeIn(session, 'app.version')).ok, false);
    await session.execute('window.stillHere = true');
    await sleep(3000);
    assert.equal(await session.execute('return window.stillHere === true'), true, 'no reload loop');
    assert.equal((await errorPage(session)).kind, 'crashed');
  });

  it('"Try again" brings the panel back', async () => {
    await session.execute("document.querySelector('[lang=en] .again').click()");
    const report = await readReport(session);
    assert.equal(report.origin, 'https://panel.kelva.io');
    assert.deepEqual(await invokeIn(session, 'app.version'), { ok: true, value: '1.0.0' });
  });
});

describe('a server that is down at start', () => {
  it('shows "The server did not answer" and loads the panel by itself once it is up', async () => {
    const shell = teardown.add(await startPanel());
    const page = await waitForErrorPage(shell.session, 'no-answer');
    assert.deepEqual(page.headings, ['سرور پاسخ نداد', 'The server did not answer']);
    assert.deepEqual(page.addresses, [panelUrl, panelUrl]);
    assert.deepEqual(page.again, ['تلاش دوباره', 'Try again']);
    assert.equal(page.link, panelUrl);
    assert.match(page.reasons[1], /refused|connect/i);
    const origins = await startOrigins();
    try {
      const report = await readReport(shell.session, { timeoutMs: 8000 });
      assert.equal(report.origin, 'https://panel.kelva.io');
    } finally {
      await origins.stop();
      await shell.stop();
    }
  });
});

describe('no network at start', () => {
  it('shows "No network connection" and loads as soon as the network monitor reports it back', async () => {
    setDefaultRoute(false);
    const shell = teardown.add(await startPanel());
    const startedAt = Date.now();
    let origins = null;
    try {
      const page = await waitForErrorPage(shell.session, 'offline');
      assert.deepEqual(page.headings, ['اتصال به شبکه برقرار نیست', 'No network connection']);
      // By now the timed retries are 16 s apart: only the monitor can bring the page back soon.
      await sleep(Math.max(0, 17000 - (Date.now() - startedAt)));
      origins = await startOrigins();
      setDefaultRoute(true);
      const back = Date.now();
      const report = await readReport(shell.session, { timeoutMs: 5000 });
      assert.equal(report.origin, 'https://panel.kelva.io');
      assert.ok(Date.now() - back < 5000);
    } finally {
      setDefaultRoute(true);
      await origins?.stop();
      await shell.stop();
    }
  });
});

describe('a server whose certificate is not trusted', () => {
  let shell;
  let server;
  const seen = { requests: 0, handshakes: 0 };

  before(async () => {
    const scratch = teardown.add(await scratchDirectory('kelva-e2e-certificate-'));
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
      '-days', '2', '-subj', '/CN=panel.kelva.io', '-addext', 'subjectAltName=DNS:panel.kelva.io',
      '-keyout', scratch.path('key.pem'), '-out', scratch.path('cert.pem')], { stdio: 'ignore' });
    const { readFileSync } = await import('node:fs');
    server = https.createServer({ key: readFileSync(scratch.path('key.pem')), cert: readFileSync(scratch.path('cert.pem')) },
      (request, response) => {
        seen.requests += 1;
        response.end('<!doctype html><title>reached</title>');
      });
    server.on('tlsClientError', () => {
      seen.handshakes += 1;
    });
    await new Promise((resolve) => server.listen(443, '127.0.0.1', resolve));
    teardown.add({ stop: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }) });
    shell = teardown.add(await startPanel());
  });

  it('names the certificate problem; no request reaches the server; no retry by itself', async () => {
    const page = await waitForErrorPage(shell.session, 'certificate');
    assert.deepEqual(page.headings, ['گواهی امنیتی سرور معتبر نیست', "The server's certificate is not trusted"]);
    assert.match(page.reasons[1], /not issued by a trusted authority/);
    assert.equal(page.reasons.length, 2);
    assert.equal(seen.requests, 0);
    const handshakes = seen.handshakes;
    await sleep(4000);
    assert.equal(seen.handshakes, handshakes, 'no automatic retry after a certificate failure');
    assert.equal((await errorPage(shell.session)).kind, 'certificate');
  });

  it('"Try again" asks again and stays refused', async () => {
    const handshakes = seen.handshakes;
    await shell.session.execute("window.before = true; document.querySelector('[lang=en] .again').click()");
    await waitFor('a new handshake', async () => seen.handshakes > handshakes, 5000);
    const page = await waitForErrorPage(shell.session, 'certificate');
    assert.equal(await shell.session.execute('return window.before ?? null'), null, 'a new error page');
    assert.equal(page.kind, 'certificate');
    assert.equal(seen.requests, 0);
  });

  it('F5 and Ctrl+R on the error page ask again too, and stay refused', async () => {
    const [window] = await visibleWindowsOf(display, shell.pid);
    for (const chord of ['F5', 'ctrl+r']) {
      const handshakes = seen.handshakes;
      await shell.session.execute('window.before = true');
      await pressKeys(display, window, chord);
      await waitFor(`a new handshake after ${chord}`, async () => seen.handshakes > handshakes, 5000);
      await waitForErrorPage(shell.session, 'certificate');
      await waitFor('a new error page', async () => (await shell.session.execute('return window.before ?? null')) === null, 5000);
    }
    assert.equal(seen.requests, 0);
  });
});
