import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { constants, link, open, readdir, readFile, rename, stat, unlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { argvRecorder, recordedRuns, waitForRuns } from './lib/argv_log.mjs';
import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { invokeIn } from './lib/page_calls.mjs';
import { exitWithin } from './lib/processes.mjs';
import { refusal } from './lib/probe.mjs';
import { scratchDirectory } from './lib/scratch.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const MiB = 1024 * 1024;
const panelPage = 'https://panel.kelva.io/blank';

const teardown = new Teardown();
let display;
let scratch;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins());
  scratch = teardown.add(await scratchDirectory('kelva-e2e-update-'));
});
after(() => teardown.run());

// Page-side helpers that every script below starts with.
const pageHelpers = `
const shell = window.kelvaShell;
const base64 = (bytes) => {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
};
const sha256 = async (bytes) => {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
};
// Payloads are kept as JSON text, keys in the order they arrived in.
const listenToProgress = async () => {
  const events = [];
  const keep = ({ payload }) => events.push(JSON.stringify(payload));
  const unlisten = await shell.event.listen('kelva://update-progress', keep);
  return { events, unlisten };
};
`;

// Runs `body` as an async function in the page of the session's current
// frame, with `input` in scope; what it returns comes back, a rejection as { thrown }.
function inPage(session, body, input) {
  return session.executeAsync(
    `const [input, done] = arguments;
     ${pageHelpers}
     (async () => { ${body} })().then(done, (error) => done({ thrown: String(error) }));`,
    [input],
  );
}

// The panel's way: the file built from `header` padded with a comment line to
// `size` bytes, sent in pieces of `pieceSize`, each after the previous answered;
// then the hand-off. Each chunk keeps the events that arrived before its answer.
const handOverInPieces = `
const { header, size, pieceSize, filename } = input;
const bytes = new TextEncoder().encode(header + '#'.repeat(size - header.length - 1) + '\\n');
const { events } = await listenToProgress();
const begun = await shell.invoke('kelva_update_begin', { filename, total: bytes.length });
const chunks = [];
for (let at = 0; at < bytes.length; at += pieceSize) {
  const received = await shell.invoke('kelva_update_chunk', { data: base64(bytes.subarray(at, at + pieceSize)) });
  chunks.push({ received, events: events.splice(0) });
}
const digest = await sha256(bytes);
const installed = await shell.invoke('kelva_update_install', {});
return { begun, chunks, digest, installed };
`;

const progressText = (received, total, percent) => JSON.stringify({ received, total, percent });

async function sha256Of(file) {
  return createHash('sha256').update(await readFile(file)).digest('hex');
}

function updateDirectoryOf(shell) {
  return path.join(shell.tmpdir, 'kelva-update');
}

async function listing(directory) {
  try {
    return (await readdir(directory)).sort();
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
}

async function waitForOrigin(session, origin, { timeoutMs = 15000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const current = await session
      .execute("return document.readyState === 'complete' ? self.origin : null")
      .catch(() => null); // the document may be changing under the script
    if (current === origin) return;
    if (Date.now() > deadline) throw new Error(`no document of ${origin} within ${timeoutMs} ms (last: ${current})`);
    await sleep(50);
  }
}

// One hand-off per shell: a successful one ends it.
describe('hand-offs that end the shell', () => {
  const handOffs = [
    {
      name: 'an 8 MiB AppImage in 1 MiB pieces is started as itself and outlives the shell',
      filename: 'Kelva-2.0.AppImage',
      size: 8 * MiB,
      pieceSize: MiB,
      percents: [13, 25, 38, 50, 63, 75, 88, 100],
      // Records how it was started once the shell should be gone.
      content: (log) => `#!/bin/sh\nsleep 2\nprintf '%s\\0' "$(($# + 1))" "$0" "$@" >>'${log}'\nexit 0\n`,
      tools: () => undefined,
      outlivesShell: true,
    },
    {
      name: 'a Debian package is handed to xdg-open with its full path as the one argument',
      filename: 'kelva_2.0_amd64.deb',
      size: 3000,
      pieceSize: 1024,
      percents: [34, 68, 100],
      content: () => 'not really a package\n',
      tools: (log) => ({ 'xdg-open': argvRecorder(log) }),
      outlivesShell: false,
    },
  ];

  for (const { name, filename, size, pieceSize, percents, content, tools, outlivesShell } of handOffs) {
    describe(filename, () => {
      const group = new Teardown();
      let shell;
      let log;
      before(async () => {
        log = scratch.path(`${filename}.argv`);
        shell = group.add(await startShell(shellBinary('kelva_workspace_admin'), { display, tools: tools(log) }));
        await shell.session.navigate(panelPage);
      });
      after(() => group.run());

      it(name, async () => {
        const input = { header: content(log), size, pieceSize, filename };
        const result = await inPage(shell.session, handOverInPieces, input);
        const repliedAt = performance.now();
        const installerPath = path.join(updateDirectoryOf(shell), filename);
        assert.equal(result.thrown, undefined, result.thrown);
        assert.equal(result.begun, installerPath);
        assert.deepEqual(
          result.chunks,
          percents.map((percent, index) => {
            const received = Math.min((index + 1) * pieceSize, size);
            return { received, events: [progressText(received, size, percent)] };
          }),
        );
        assert.equal(result.installed, installerPath);

        const status = await exitWithin(shell, 10000);
        assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, status.stderr);
        const gap = status.endedAt - repliedAt;
        assert.ok(gap >= 700 && gap <= 5000, `the shell ended ${Math.round(gap)} ms after the reply`);
        assert.equal(await sha256Of(installerPath), result.digest, 'the file holds the bytes the page sent');

        // The AppImage records the name it was started by and no argument; xdg-open records its argument.
        assert.deepEqual(await waitForRuns(log, 1), [[installerPath]]);
        if (outlivesShell) {
          const { mtimeMs } = await stat(log);
          assert.ok(mtimeMs > performance.timeOrigin + status.endedAt, 'the installer wrote after the shell ended');
        }
      });
    });
  }
});

describe('one shell that keeps running', () => {
  const group = new Teardown();
  let shell;
  let session;
  let directory;
  before(async () => {
    // No program of this machine on PATH: xdg-open, which is often installed, must be missing here.
    const options = { display, tools: {}, systemPath: false };
    shell = group.add(await startShell(shellBinary('kelva_workspace_admin'), options));
    ({ session } = shell);
    directory = updateDirectoryOf(shell);
  });
  after(() => group.run());

  async function assertStillServing() {
    assert.equal(shell.running, true, `the shell exited:\n${shell.stderr}`);
    assert.deepEqual(await invokeIn(session, 'app.version'), { ok: true, value: '1.0.0' });
  }

  describe('a page of a refused origin', () => {
    it('gets the refusal for begin, and no update directory is made', async () => {
      await session.navigate('https://evilkelva.io/blank');
      assert.deepEqual(await invokeIn(session, 'kelva_update_begin', { filename: 'refused.deb', total: 3 }), {
        ok: false,
        error: refusal('kelva_update_begin'),
      });
      assert.equal(await listing(directory), null);
    });

    it('can neither add to nor start a download that an admitted page began', async () => {
      await session.navigate(panelPage);
      const held = path.join(directory, 'held.exe');
      const begun = await invokeIn(session, 'kelva_update_begin', { filename: 'held.exe', total: 4 });
      assert.deepEqual(begun, { ok: true, value: held });
      assert.deepEqual(await invokeIn(session, 'kelva_update_chunk', { data: 'QUJD' }), { ok: true, value: 3 });

      await session.navigate('https://evilkelva.io/blank');
      const calls = [
        { command: 'kelva_update_chunk', args: { data: 'RA==' } },
        { command: 'kelva_update_install', args: {} },
        { command: 'kelva_update_begin', args: { filename: 'held.exe' } },
      ];
      for (const { command, args } of calls) {
        assert.deepEqual(await invokeIn(session, command, args), { ok: false, error: refusal(command) }, command);
      }
      assert.equal((await readFile(held)).toString(), 'ABC');
      assert.deepEqual(await listing(directory), ['held.exe']);

      await session.navigate(panelPage);
      const grown = await invokeIn(session, 'kelva_update_chunk', { data: 'RA==' });
      assert.deepEqual(grown, { ok: true, value: 4 }, 'the record kept its count');
      assert.equal((await readFile(held)).toString(), 'ABCD');
      await assertStillServing();
    });
  });

  describe('a hand-off that fails is answered with its reason, and the record stays for another try', () => {
    // The system's own reasons are matched by their cause; the shell's texts exactly.
    const handOffs = [
      { name: 'right after begin', filename: 'early.AppImage', total: 3, pieces: [], reason: 'incomplete download' },
      { name: 'short of its total', filename: 'short.AppImage', total: 5, pieces: ['QUJD'], reason: 'size mismatch' },
      // Only an AppImage is made executable before it is started.
      { name: 'not executable', filename: 'setup.exe', total: 3, pieces: ['QUJD'], reason: /Permission denied/ },
      { name: 'no xdg-open on PATH', filename: 'pkg.deb', total: 0, pieces: ['QUJD'], reason: /No such file/ },
    ];
    for (const { name, filename, total, pieces, reason } of handOffs) {
      it(`${name}: ${filename}`, async () => {
        await session.navigate(panelPage);
        assert.equal((await invokeIn(session, 'kelva_update_begin', { filename, total })).ok, true);
        for (const data of pieces) assert.equal((await invokeIn(session, 'kelva_update_chunk', { data })).ok, true);
        for (const attempt of ['first', 'second']) {
          const outcome = await invokeIn(session, 'kelva_update_install');
          assert.equal(outcome.ok, false, `${attempt} attempt: ${JSON.stringify(outcome)}`);
          if (typeof reason === 'string') assert.equal(outcome.error, reason, `${attempt} attempt`);
          else assert.match(outcome.error, reason, `${attempt} attempt`);
        }
        await assertStillServing();
      });
    }
  });

  it('200 pieces sent at once are stored in call order, each counted and reported before it settles', async () => {
    await session.navigate(panelPage);
    // Uneven sizes, most not a multiple of 3, so that each piece ends in its own padding.
    const sizes = Array.from({ length: 200 }, (_, index) => 1 + ((index * 7919) % 3000));
    const total = sizes.reduce((sum, size) => sum + size, 0);
    const result = await inPage(
      session,
      `const { sizes, filename } = input;
       const pieces = sizes.map((size) => crypto.getRandomValues(new Uint8Array(size)));
       const whole = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
       pieces.reduce((at, piece) => (whole.set(piece, at), at + piece.length), 0);
       const { events, unlisten } = await listenToProgress();
       const begun = await shell.invoke('kelva_update_begin', { filename, total: whole.length });
       const reportedBeforeSettling = [];
       const replies = await Promise.all(
         pieces.map((piece, index) =>
           shell.invoke('kelva_update_chunk', { data: base64(piece) }).then((received) => {
             reportedBeforeSettling[index] = events.some((text) => JSON.parse(text).received === received);
             return received;
           }),
         ),
       );
       await unlisten();
       return { begun, replies, reportedBeforeSettling, events, digest: await sha256(whole) };`,
      { sizes, filename: 'burst.deb' },
    );
    assert.equal(result.thrown, undefined, result.thrown);
    const file = path.join(directory, 'burst.deb');
    assert.equal(result.begun, file);

    const counts = [];
    sizes.reduce((sum, size) => (counts.push(sum + size), sum + size), 0);
    // Halves away from zero: every count here is positive.
    const percent = (received) => Math.min(100, Math.round((received / total) * 100));
    assert.deepEqual(result.replies, counts);
    assert.deepEqual(result.reportedBeforeSettling, counts.map(() => true));
    assert.deepEqual(result.events, counts.map((received) => progressText(received, total, percent(received))));
    assert.equal(await sha256Of(file), result.digest, 'byte-identical to what the page sent');
  });

  // Long pieces the engine can decode go as bytes, the rest as text: the result must not tell them apart.
  it('long pieces are decoded by the shell\'s own Base64 rules, however they travel', async () => {
    await session.navigate(panelPage);
    const result = await inPage(
      session,
      `const randomBytes = (size) => {
         const bytes = new Uint8Array(size);
         for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + 65536)));
         return bytes;
       };
       const [plain, wrapped, padded, leftover] = [98304, 98304, 98305, 98304].map(randomBytes);
       const text = base64(plain);
       const pieces = [
         { data: text, stored: plain },
         { data: base64(wrapped).replace(/.{76}/g, '$&\\r\\n'), stored: wrapped },
         // After the first "=" nothing counts; the engine's own decoder would refuse the piece.
         { data: base64(padded) + '!!', stored: padded },
         // One character alone gives no byte; the engine's decoder would refuse it too.
         { data: base64(leftover) + 'Q', stored: leftover },
         // The engine's decoder skips a form feed; the shell's refuses it.
         { data: text.slice(0, 1000) + '\\f' + text.slice(1000), error: 'bad base64' },
       ];
       await shell.invoke('kelva_update_begin', { filename: 'rules.deb' });
       const outcomes = [];
       for (const piece of pieces) {
         outcomes.push(await shell.invoke('kelva_update_chunk', { data: piece.data }).then(
           (received) => ({ received }), (error) => ({ error })));
       }
       const stored = pieces.filter((piece) => piece.stored).map((piece) => piece.stored);
       const whole = new Uint8Array(stored.reduce((sum, bytes) => sum + bytes.length, 0));
       stored.reduce((at, bytes) => (whole.set(bytes, at), at + bytes.length), 0);
       const expected = [];
       let received = 0;
       for (const piece of pieces) {
         if (piece.error) expected.push({ error: piece.error });
         else expected.push({ received: (received += piece.stored.length) });
       }
       return { outcomes, expected, digest: await sha256(whole) };`,
    );
    assert.equal(result.thrown, undefined, result.thrown);
    assert.deepEqual(result.outcomes, result.expected);
    assert.equal(await sha256Of(path.join(directory, 'rules.deb')), result.digest, 'byte-identical');
  });

  it('a page that navigates away mid-download leaves the record to the next admitted page', async () => {
    await session.navigate(panelPage);
    const piece = (letter) => Buffer.alloc(4096, letter);
    const data = (letter) => piece(letter).toString('base64');
    const before = await inPage(
      session,
      `const { first, second, third } = input;
       const { events } = await listenToProgress();
       const begun = await shell.invoke('kelva_update_begin', { filename: 'moving.deb' });
       const replies = [];
       for (const data of [first, second]) replies.push(await shell.invoke('kelva_update_chunk', { data }));
       // Leaves with one piece still on its way and its event stream open.
       setTimeout(() => {
         shell.invoke('kelva_update_chunk', { data: third }).catch(() => {});
         location.assign('https://a.b.kelva.io/blank');
       });
       return { begun, replies, events };`,
      { first: data('A'), second: data('B'), third: data('C') },
    );
    assert.equal(before.thrown, undefined, before.thrown);
    const file = path.join(directory, 'moving.deb');
    assert.equal(before.begun, file);
    assert.deepEqual(before.replies, [4096, 8192]);
    assert.deepEqual(before.events, [progressText(4096, 0, -1), progressText(8192, 0, -1)]);

    await waitForOrigin(session, 'https://a.b.kelva.io');
    const reply = await invokeIn(session, 'kelva_update_chunk', { data: data('D') });
    const bytes = await readFile(file);
    // The piece in flight during the navigation may or may not have been stored; nothing else may differ.
    const withoutThird = Buffer.concat([piece('A'), piece('B'), piece('D')]);
    const withThird = Buffer.concat([piece('A'), piece('B'), piece('C'), piece('D')]);
    assert.ok(bytes.equals(withoutThird) || bytes.equals(withThird), `the file holds ${bytes.length} unexpected bytes`);
    assert.deepEqual(reply, { ok: true, value: bytes.length });
    await assertStillServing();
  });
});

// Someone with the user's rights puts another file in the installer's place
// between the page's calls.
describe('an installer file swapped under the shell', () => {
  const group = new Teardown();
  let shell;
  let session;
  let directory;
  let log;
  before(async () => {
    log = scratch.path('swapped.argv');
    const options = { display, tools: { 'xdg-open': argvRecorder(log) }, systemPath: false };
    shell = group.add(await startShell(shellBinary('kelva_workspace_admin'), options));
    ({ session } = shell);
    directory = updateDirectoryOf(shell);
    await session.navigate(panelPage);
  });
  after(() => group.run());

  async function begun(filename, total) {
    assert.equal((await invokeIn(session, 'kelva_update_begin', { filename, total })).ok, true);
    assert.deepEqual(await invokeIn(session, 'kelva_update_chunk', { data: 'QUJD' }), { ok: true, value: 3 });
    return path.join(directory, filename);
  }

  it('a hard link to an outside file in its place gets no piece', async () => {
    const installer = await begun('linked.deb', 6);
    const outside = scratch.path('outside');
    await writeFile(outside, 'precious');
    await unlink(installer);
    await link(outside, installer);
    assert.deepEqual(await invokeIn(session, 'kelva_update_chunk', { data: 'REVG' }), {
      ok: false,
      error: 'Too many links',
    });
    assert.equal((await readFile(outside)).toString(), 'precious');
  });

  it('another file of the same size in its place is not started', async () => {
    const installer = await begun('swapped.deb', 3);
    const other = scratch.path('other');
    await writeFile(other, 'XYZ');
    await rename(other, installer);
    assert.deepEqual(await invokeIn(session, 'kelva_update_install'), { ok: false, error: 'incomplete download' });
    await sleep(1500);
    assert.deepEqual(await recordedRuns(log), [], 'xdg-open was started');
    assert.equal(shell.running, true, `the shell exited:\n${shell.stderr}`);
  });

  it('a named pipe in its place is refused at once and later commands are answered', async () => {
    const installer = await begun('piped.deb', 6);
    await unlink(installer);
    await promisify(execFile)('mkfifo', ['-m', '600', installer]);
    const outcomes = await inPage(
      session,
      `const settle = (command, args) => Promise.race([
         shell.invoke(command, args).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })),
         new Promise((resolve) => setTimeout(() => resolve({ pending: true }), 3000)),
       ]);
       return [await settle('kelva_update_chunk', { data: 'REVG' }), await settle('tts_available', {})];`,
    );
    // A shell stuck opening the pipe needs a reader to let go of it.
    await (await open(installer, constants.O_RDONLY | constants.O_NONBLOCK)).close();
    const [piece, speech] = outcomes;
    assert.deepEqual(piece, { ok: false, error: 'No such device or address' });
    // Without "which" on this PATH the answer is false; what matters is that there is one.
    assert.deepEqual(speech, { ok: true, value: false });
  });
});
