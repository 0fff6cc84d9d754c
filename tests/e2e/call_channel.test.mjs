import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invokeIn } from './lib/page_calls.mjs';
import { startPanelShell } from './lib/panel_shell.mjs';
import { expectedResults, openProbe, refusal } from './lib/probe.mjs';
import { Teardown } from './lib/teardown.mjs';

const teardown = new Teardown();
let shell;

before(async () => {
  shell = await startPanelShell(teardown);
  assert.deepEqual((await openProbe(shell.session, 'https://panel.kelva.io/probe')).results, expectedResults(true));
});
after(() => teardown.run());

// Both run in the admitted panel page; outcomes come back as plain objects.
const invoke = (command, args) => invokeIn(shell.session, command, args);

// `body` is text, or { zeroBytes: n } for a body too large to send through the driver.
function rawCall(command, body, mode = 'cors') {
  return shell.session.executeAsync(
    `const [command, body, mode, done] = arguments;
     const payload = typeof body === 'string' ? body : new Uint8Array(body.zeroBytes);
     fetch('kelva-ipc://localhost/' + command, { method: 'POST', mode, body: payload })
       .then((response) => (mode === 'no-cors' ? { opaque: response.type === 'opaque' } : response.json()))
       .then(done, (error) => done({ fetchFailed: String(error) }));`,
    [command, body, mode],
  );
}

async function assertStillServing() {
  assert.equal(shell.running, true, `the shell exited:\n${shell.stderr}`);
  assert.deepEqual(await invoke('app.version', {}), { ok: true, value: '1.0.0' });
}

describe('a malformed call is answered with a clear rejection and the shell keeps serving', () => {
  const bodies = [
    { name: 'a body that is not JSON', body: 'app.version please', error: /^malformed call: body is not JSON: / },
    { name: 'args that are an array', body: '{"args":[]}', error: /^malformed call: args must be an object$/ },
    { name: 'an unknown field', body: '{"args":{},"sudo":true}', error: /^malformed call: unknown field `sudo`$/ },
    {
      name: 'raw text after the JSON without a `tail` field',
      body: '{"args":{}}\u0000AAAA',
      error: /^malformed call: text after the JSON head needs a `tail` field$/,
    },
    {
      name: 'bytes for an argument that its command does not read as Base64',
      body: '{"args":{},"bytes":"text"}\u0000AAAA',
      command: 'tts_speak',
      error: /^malformed call: `text` of `tts_speak` cannot be sent as bytes$/,
    },
    { name: 'a 50 MiB body', body: { zeroBytes: 50 * 1024 * 1024 }, error: /^malformed call: body larger than \d+ MiB$/ },
  ];
  for (const { name, body, command = 'app.version', error } of bodies) {
    it(name, async () => {
      const reply = await rawCall(command, body);
      assert.equal(reply.ok, false, JSON.stringify(reply));
      assert.match(reply.error, error);
      await assertStillServing();
    });
  }
});

it('long string arguments arrive whole, a cut surrogate pair as U+FFFD', async () => {
  // Built in the page: the driver's own JSON would repair the lone half on the way.
  const reply = await shell.session.executeAsync(
    `const done = arguments[0];
     const path = 'a'.repeat(100000) + '\\u{1F600}\\u00e9\\uD83D';
     window.kelvaShell.invoke('path.basename', { other: 'b'.repeat(70000), path }).then(
       (value) => done({ length: value.length, same: value === path.slice(0, -1) + '\\uFFFD' }),
       (error) => done({ error }));`,
    [],
  );
  assert.deepEqual(reply, { length: 100004, same: true });
});

describe('command names are matched exactly, before any command runs', () => {
  // The empty name and names holding a NUL are refused by name like any other.
  const names = ['TTS_AVAILABLE', 'tts_available ', 'tts_availabl', 'tts_available/x', 'no_such_command', '',
    'tts_available\u0000', '\u0000'];
  for (const name of names) {
    it(JSON.stringify(name), async () => {
      assert.deepEqual(await invoke(name, {}), { ok: false, error: refusal(name) });
    });
  }
});

describe('argument errors reach the page with their exact text', () => {
  const cases = [
    {
      command: 'tts_speak',
      args: {},
      error: 'invalid args `text` for command `tts_speak`: command tts_speak missing required key text',
    },
    {
      command: 'kelva_update_begin',
      args: { total: -1 },
      error: 'invalid args `filename` for command `kelva_update_begin`: command kelva_update_begin missing required key filename',
    },
  ];
  for (const { command, args, error } of cases) {
    it(`${command} ${JSON.stringify(args)}`, async () => {
      assert.deepEqual(await invoke(command, args), { ok: false, error });
    });
  }

  it('a total that is not a whole number names the key', async () => {
    const reply = await invoke('kelva_update_begin', { filename: 'setup.exe', total: 5.5 });
    assert.equal(reply.ok, false);
    assert.match(reply.error, /^invalid args `total` for command `kelva_update_begin`: ./);
  });
});

describe('a call whose origin the engine does not tell runs nothing', () => {
  const installer = (name) => path.join(shell.tmpdir, 'kelva-update', name);

  it('a no-cors call of an admitted command creates no file', async () => {
    const reply = await rawCall('kelva_update_begin', JSON.stringify({ args: { filename: 'no-cors.deb' } }), 'no-cors');
    assert.deepEqual(reply, { opaque: true });
    assert.equal(existsSync(installer('no-cors.deb')), false);
  });

  it('the same call with cors creates it, so the check above can see a file', async () => {
    const reply = await rawCall('kelva_update_begin', JSON.stringify({ args: { filename: 'cors.deb' } }));
    assert.deepEqual({ ok: reply.ok, value: reply.value }, { ok: true, value: installer('cors.deb') });
    assert.equal(existsSync(installer('cors.deb')), true);
  });
});
