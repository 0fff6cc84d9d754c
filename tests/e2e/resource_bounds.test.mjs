// What one admitted page can take from the machine: event streams (two file
// descriptors each in the shell) and the memory of call bodies read at once.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { startPanelShell } from './lib/panel_shell.mjs';
import { Teardown } from './lib/teardown.mjs';

const teardown = new Teardown();
let shell;

before(async () => {
  shell = await startPanelShell(teardown);
  await shell.session.navigate('https://panel.kelva.io/blank');
});
after(() => teardown.run());

const openDescriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;

// Opens `count` event streams from the panel page, each under its own frame
// name, holds them unread, and answers once every one has answered.
function openStreams(count, frame = (i) => `frame-${i}`) {
  return shell.session.executeAsync(
    `const [count, frames, done] = arguments;
     window.held = window.held || [];
     const open = (i) => fetch('kelva-ipc://localhost/event.stream', {
       method: 'POST', mode: 'cors', body: JSON.stringify({ args: { frame: frames[i] } }) });
     Promise.all(Array.from({ length: count }, (_, i) => open(i))).then((responses) => {
       window.held.push(...responses);
       done(responses.map((response) => response.headers.get('content-type')));
     }, (error) => done(String(error)));`,
    [count, Array.from({ length: count }, (_, i) => frame(i))],
  );
}

describe('event streams', () => {
  it('a page that opens hundreds of streams holds a few dozen file descriptors, not hundreds', async (t) => {
    const before = openDescriptors(shell.pid);
    const types = await openStreams(400);
    assert.equal(types.length, 400);
    assert.ok(types.every((type) => type.startsWith('application/x-ndjson')), JSON.stringify(types.slice(0, 3)));
    // Closed streams are let go once the loop has come round.
    await new Promise((resolve) => setTimeout(resolve, 500));
    const after = openDescriptors(shell.pid);
    t.diagnostic(`open file descriptors of the shell: ${before} before, ${after} after 400 streams`);
    assert.ok(after - before < 100, `${after - before} more descriptors after 400 streams`);
  });

  it("a frame's second stream replaces its first, which ends", async () => {
    const outcome = await shell.session.executeAsync(
      `const done = arguments[0];
       const open = () => fetch('kelva-ipc://localhost/event.stream', {
         method: 'POST', mode: 'cors', body: JSON.stringify({ args: { frame: 'one-frame' } }) });
       open().then(async (first) => {
         const reader = first.body.getReader();
         await reader.read(); // its first line
         const second = await open();
         const ended = await Promise.race([
           (async () => { while (!(await reader.read()).done) {} return 'ended'; })(),
           new Promise((resolve) => setTimeout(() => resolve('still open'), 3000)),
         ]);
         done({ first: ended, second: second.headers.get('content-type') });
       }, (error) => done(String(error)));`,
    );
    assert.deepEqual(outcome, { first: 'ended', second: 'application/x-ndjson' });
  });

  it('listeners of the page API still hear events after all that', async () => {
    const heard = await shell.session.executeAsync(
      `const done = arguments[0];
       window.kelvaShell.event.listen('panel:check', (event) => done(event.payload))
         .then(() => window.kelvaShell.event.emit('panel:check', 'heard'), (error) => done(String(error)));`,
    );
    assert.equal(heard, 'heard');
  });
});

// Resident memory of the shell alone and with every process it started.
function residentMiB(pid) {
  // The web processes run under the sandbox's launcher: take every descendant.
  const parentOf = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parentOf.set(Number(entry), Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const pids = [pid];
  for (let at = 0; at < pids.length; at += 1)
    for (const [child, parent] of parentOf) if (parent === pids[at]) pids.push(child);
  const kib = pids.map((one) => {
    try {
      const match = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${one}/status`, 'utf8'));
      return match ? Number(match[1]) : 0;
    } catch {
      return 0; // gone meanwhile
    }
  });
  return { shell: Math.round(kib[0] / 1024), all: Math.round(kib.reduce((a, b) => a + b, 0) / 1024) };
}

describe('call bodies', () => {
  // A program command: its calls queue for the command thread, each holding its body meanwhile.
  it('forty concurrent 16 MiB calls are all answered, none dropped', async (t) => {
    const idle = residentMiB(shell.pid);
    const peak = { ...idle };
    const sampler = setInterval(() => {
      const now = residentMiB(shell.pid);
      peak.shell = Math.max(peak.shell, now.shell);
      peak.all = Math.max(peak.all, now.all);
    }, 20);
    try {
      const replies = await shell.session.executeAsync(
        `const done = arguments[0];
         const filler = 'x'.repeat(16 * 1024 * 1024);
         Promise.all(Array.from({ length: 40 }, () =>
           window.kelvaShell.invoke('tts_available', { filler }).then((value) => value, (error) => 'rejected: ' + error)))
           .then(done);`,
      );
      assert.deepEqual(replies, Array(40).fill(replies[0]));
      assert.equal(typeof replies[0], 'boolean', String(replies[0]));
    } finally {
      clearInterval(sampler);
    }
    t.diagnostic(
      `resident memory, idle -> at most during the calls: the shell ${idle.shell} -> ${peak.shell} MiB, ` +
        `with its web processes ${idle.all} -> ${peak.all} MiB`,
    );
  });
});
