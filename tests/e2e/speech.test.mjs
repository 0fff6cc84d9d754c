import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, beforeEach, describe, it } from 'node:test';

import { argvRecorder, recordedRuns, waitForRuns } from './lib/argv_log.mjs';
import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { invokeIn } from './lib/page_calls.mjs';
import { refusal } from './lib/probe.mjs';
import { scratchDirectory } from './lib/scratch.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { startXvfb } from './lib/xvfb.mjs';

// A ping that finds no native speech is never answered; this long a silence counts as none.
const silenceMs = 1500;
const pong = { type: 'kelva.tts.pong' };

const teardown = new Teardown();
let display;
let engineLog;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins());
  const scratch = teardown.add(await scratchDirectory('kelva-e2e-speech-'));
  engineLog = scratch.path('spd-say.log');
});
after(() => teardown.run());

// Posts a ping to the parent of the session's current frame, as the panel
// does, and gathers the pongs that come back to this frame: until 300 ms
// after the first, or for `waitMs` when none comes.
function pingParent(session, waitMs) {
  return session.executeAsync(
    `const [waitMs, done] = arguments;
     const pongs = [];
     const finish = () => done(pongs);
     const timer = setTimeout(finish, waitMs);
     window.addEventListener('message', (event) => {
       if (!event.data || event.data.type !== 'kelva.tts.pong') return;
       pongs.push({ origin: event.origin, data: event.data });
       if (pongs.length === 1) { clearTimeout(timer); setTimeout(finish, 300); }
     });
     window.parent.postMessage({ type: 'kelva.tts.ping' }, '*');`,
    [waitMs],
  );
}

function postToParent(session, message) {
  return session.execute("window.parent.postMessage(arguments[0], '*')", [message]);
}

describe('with the speech client on PATH', () => {
  const group = new Teardown();
  let session;
  before(async () => {
    const tools = { 'spd-say': argvRecorder(engineLog) };
    ({ session } = group.add(await startShell(shellBinary('kelva_workspace_admin'), { display, tools })));
  });
  after(() => group.run());
  beforeEach(() => rm(engineLog, { force: true }));

  describe('an admitted top-level page', () => {
    before(() => session.navigate('https://panel.kelva.io/blank'));

    it('gets a pong to its ping, from its own origin', async () => {
      assert.deepEqual(await pingParent(session, 10000), [{ origin: 'https://panel.kelva.io', data: pong }]);
    });

    // Each speak cancels what is being said, then hands over rate, language and text.
    const speaks = [
      {
        name: 'a text that begins with "-" is spoken as text; rate 1.5 and fa-IR',
        message: { text: '-r 100 --help', lang: 'fa-IR', rate: 1.5 },
        argv: ['-r', '50', '-l', 'fa', '--', '-r 100 --help'],
      },
      {
        name: 'no lang and no rate: fa-IR at rate 1, text trimmed',
        message: { text: ' \n\tسلام دنیا \n' },
        argv: ['-r', '0', '-l', 'fa', '--', 'سلام دنیا'],
      },
      {
        name: 'an underscore region and rate 0.5',
        message: { text: 'hello', lang: 'en_US', rate: 0.5 },
        argv: ['-r', '-50', '-l', 'en', '--', 'hello'],
      },
      {
        name: 'rate 2 is the top of the scale',
        message: { text: 'fast', lang: 'de', rate: 2 },
        argv: ['-r', '100', '-l', 'de', '--', 'fast'],
      },
      {
        name: 'a rate above 2 and a lang that is not a string fall back to 1 and fa-IR',
        message: { text: 'plain', lang: 7, rate: 2.5 },
        argv: ['-r', '0', '-l', 'fa', '--', 'plain'],
      },
      {
        name: 'an empty lang gives an empty language argument',
        message: { text: 'x', lang: '', rate: 1 },
        argv: ['-r', '0', '-l', '', '--', 'x'],
      },
      {
        name: 'the 400-unit cut through an emoji leaves a lone surrogate, spoken as U+FFFD',
        message: { text: `${'a'.repeat(399)}\u{1F600}` },
        argv: ['-r', '0', '-l', 'fa', '--', `${'a'.repeat(399)}\uFFFD`],
      },
      {
        name: 'a longer text is cut after 400 UTF-16 units',
        message: { text: `${'b'.repeat(398)}\u{1F600}cdef`, lang: 'fa' },
        argv: ['-r', '0', '-l', 'fa', '--', `${'b'.repeat(398)}\u{1F600}`],
      },
    ];
    for (const { name, message, argv } of speaks) {
      it(`speak: ${name}`, async () => {
        await postToParent(session, { type: 'kelva.tts.speak', ...message });
        assert.deepEqual(await waitForRuns(engineLog, 2), [['-C'], argv]);
      });
    }

    it('stop cancels the speech with "-C" alone', async () => {
      await postToParent(session, { type: 'kelva.tts.stop' });
      assert.deepEqual(await waitForRuns(engineLog, 1), [['-C']]);
    });

    it('after a reload, the new document asks again: its first speak is spoken and its ping answered', async () => {
      const before = await session.execute('return document.documentElement.dataset.load');
      await session.refresh();
      assert.notEqual(await session.execute('return document.documentElement.dataset.load'), before, 'a new document');
      await postToParent(session, { type: 'kelva.tts.speak', text: 'again', lang: 'en-GB' });
      assert.deepEqual(await waitForRuns(engineLog, 2), [['-C'], ['-r', '0', '-l', 'en', '--', 'again']]);
      assert.deepEqual(await pingParent(session, 10000), [{ origin: 'https://panel.kelva.io', data: pong }]);
    });
  });

  describe("a child frame's ping is answered to that frame when the bridge trusts its origin", () => {
    before(() => session.navigate('https://panel.kelva.io/frames'));
    after(() => session.switchToTopFrame());

    // The pong is posted to the child with the child's origin as target, so
    // only a child of that origin receives it; its sender is the top page.
    const frames = [
      { name: 'cross-site', origin: 'https://foreign.test', answered: false },
      { name: 'sandboxed', origin: 'null', answered: false },
      { name: 'same-site', origin: 'https://a.b.kelva.io', answered: true },
      { name: 'same-origin', origin: 'https://panel.kelva.io', answered: true },
      // The bridge trusts the bare platform domain, although the access policy does not admit it.
      { name: 'borrower', origin: 'https://kelva.io', answered: true },
    ];
    for (const { name, origin, answered } of frames) {
      it(`a ${name} frame (${origin}) ${answered ? 'gets the pong' : 'is ignored'}`, async () => {
        await session.switchToTopFrame();
        await session.switchToFrame(`iframe[name="${name}"]`);
        assert.equal(await session.execute('return self.origin'), origin);
        const pongs = await pingParent(session, answered ? 10000 : silenceMs);
        assert.deepEqual(pongs, answered ? [{ origin: 'https://panel.kelva.io', data: pong }] : []);
      });
    }
  });

  describe('a page of a refused origin', () => {
    before(() => session.navigate('https://evilkelva.io/blank'));

    it('gets no pong, although the engine is there', async () => {
      assert.deepEqual(await pingParent(session, silenceMs), []);
    });

    it('cannot reach the speech commands directly, and the engine never runs', async () => {
      for (const command of ['tts_available', 'tts_speak', 'tts_stop']) {
        const outcome = await invokeIn(session, command, { text: 'intruder' });
        assert.deepEqual(outcome, { ok: false, error: refusal(command) });
      }
      await postToParent(session, { type: 'kelva.tts.speak', text: 'intruder' });
      await sleep(silenceMs);
      assert.deepEqual(await recordedRuns(engineLog), []);
    });
  });
});

describe('without the speech client on PATH', () => {
  const group = new Teardown();
  let session;
  before(async () => {
    // Only "which" on PATH, so that no speech client installed on this machine is found.
    const tools = { which: '#!/bin/sh\nexec /usr/bin/which "$@"\n' };
    const options = { display, tools, systemPath: false };
    ({ session } = group.add(await startShell(shellBinary('kelva_workspace_admin'), options)));
    await session.navigate('https://panel.kelva.io/blank');
  });
  after(() => group.run());

  it("an admitted page's ping gets no pong", async () => {
    assert.deepEqual(await pingParent(session, silenceMs), []);
  });

  const calls = [
    { command: 'tts_available', args: {}, outcome: { ok: true, value: false } },
    { command: 'tts_speak', args: { text: 'hello' }, outcome: { ok: false, error: 'no tts backend' } },
    { command: 'tts_speak', args: { text: ' \n ' }, outcome: { ok: false, error: 'no tts backend' } },
    { command: 'tts_stop', args: {}, outcome: { ok: true, value: null } },
  ];
  for (const { command, args, outcome } of calls) {
    it(`${command} ${JSON.stringify(args)} answers ${JSON.stringify(outcome)}`, async () => {
      assert.deepEqual(await invokeIn(session, command, args), outcome);
    });
  }
});
