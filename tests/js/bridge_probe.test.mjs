import assert from "node:assert/strict";
import { test } from "node:test";

import { FakePostTarget, FakeShell, FakeWindow, deferred, installedBridge, runBridge, settle } from "./fake_window.mjs";

const pong = { message: { type: "kelva.tts.pong" }, targetOrigin: "https://panel.kelva.io" };

test("the first speak asks for the engine and is spoken once the answer is yes", async () => {
  const answer = deferred();
  const { window, shell } = installedBridge({ answers: { tts_available: () => answer.promise } });
  window.receive({ type: "kelva.tts.speak", text: "first" });
  await settle();
  assert.deepEqual(shell.calls, [{ command: "tts_available", args: {} }]);
  answer.resolve(true);
  await settle();
  assert.deepEqual(shell.callsOf("tts_speak"), [{ text: "first", lang: "fa-IR", rate: 1 }]);
});

test("while the first answer is outstanding, speaks are dropped and pings go unanswered", async () => {
  const answer = deferred();
  const { window, shell } = installedBridge({ answers: { tts_available: () => answer.promise } });
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  window.receive({ type: "kelva.tts.speak", text: "too early" });
  window.receive({ type: "kelva.tts.ping" });
  window.receive({ type: "kelva.tts.stop" });
  await settle();
  answer.resolve(true);
  await settle();
  assert.deepEqual(shell.callsOf("tts_speak"), []);
  assert.deepEqual(shell.callsOf("tts_stop"), []);
  assert.deepEqual(window.posted, [pong], "only the ping that asked gets its pong");
  assert.equal(shell.callsOf("tts_available").length, 1);

  window.receive({ type: "kelva.tts.ping" });
  window.receive({ type: "kelva.tts.speak", text: "in time" });
  await settle();
  assert.deepEqual(window.posted, [pong, pong]);
  assert.deepEqual(shell.callsOf("tts_speak"), [{ text: "in time", lang: "fa-IR", rate: 1 }]);
  assert.equal(shell.callsOf("tts_available").length, 1, "later messages are answered from the stored answer");
});

// Every way the first answer can fail to be a yes; each must stay a no for the whole document.
const failedAnswers = [
  { name: "answer false", shell: () => new FakeShell({ tts_available: () => Promise.resolve(false) }) },
  { name: "answer falsy", shell: () => new FakeShell({ tts_available: () => Promise.resolve(0) }) },
  { name: "answer null", shell: () => new FakeShell({ tts_available: () => Promise.resolve(null) }) },
  { name: "call refused", shell: () => new FakeShell({ tts_available: () => Promise.reject("Command tts_available not allowed by ACL") }) },
  {
    name: "invoke throws",
    shell: () =>
      new FakeShell({
        tts_available: () => {
          throw new Error("gone");
        },
      }),
  },
  { name: "result without then", shell: () => new FakeShell({ tts_available: () => ({ value: true }) }) },
  { name: "result with a then that is no function", shell: () => new FakeShell({ tts_available: () => ({ then: true }) }) },
  { name: "result true but not a promise", shell: () => new FakeShell({ tts_available: () => true }) },
  {
    name: "thenable that throws",
    shell: () =>
      new FakeShell({
        tts_available: () => ({
          then() {
            throw new Error("broken");
          },
        }),
      }),
  },
  { name: "invoke function missing", shell: () => ({}) },
  { name: "invoke not a function", shell: () => ({ invoke: "tts_available" }) },
  { name: "page-side API missing", shell: () => undefined },
  { name: "page-side API null", shell: () => null },
  { name: "page-side API a function, not an object", shell: () => Object.assign(() => {}, { invoke: () => Promise.resolve(true) }) },
];

for (const row of failedAnswers) {
  test(`a failed first answer stays no: ${row.name}`, async () => {
    const window = new FakeWindow();
    window.kelvaShell = row.shell();
    runBridge(window);
    window.receive({ type: "kelva.tts.ping" });
    await settle();
    // The native side would now say yes; the document never asks again.
    const later = new FakeShell({ tts_available: () => Promise.resolve(true) });
    window.kelvaShell = later;
    window.receive({ type: "kelva.tts.ping" });
    window.receive({ type: "kelva.tts.speak", text: "hello" });
    window.receive({ type: "kelva.tts.stop" });
    await settle();
    assert.deepEqual(window.posted, []);
    assert.deepEqual(later.calls, []);
  });
}

test("the page-side API is looked up at each call, not at installation", async () => {
  const window = new FakeWindow();
  runBridge(window);
  const shell = new FakeShell({ tts_available: () => Promise.resolve(true) });
  window.kelvaShell = shell;
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  const replacement = new FakeShell();
  window.kelvaShell = replacement;
  window.receive({ type: "kelva.tts.speak", text: "via the new one" });
  window.receive({ type: "kelva.tts.stop" });
  await settle();
  assert.deepEqual(window.posted, [pong]);
  assert.deepEqual(shell.callsOf("tts_speak"), []);
  assert.deepEqual(replacement.calls, [
    { command: "tts_stop", args: {} },
    { command: "tts_speak", args: { text: "via the new one", lang: "fa-IR", rate: 1 } },
  ]);
});

test("a stop before the first yes does nothing and asks nothing", async () => {
  const { window, shell } = installedBridge();
  window.receive({ type: "kelva.tts.stop" });
  await settle();
  assert.deepEqual(shell.calls, []);
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  window.receive({ type: "kelva.tts.stop" });
  await settle();
  assert.deepEqual(shell.callsOf("tts_stop"), [{}]);
});

test("a ping from a child frame is answered to that frame with its origin", async () => {
  const { window } = installedBridge();
  const child = new FakePostTarget();
  window.receive({ type: "kelva.tts.ping" }, "https://widgets.kelva.io", child);
  await settle();
  assert.deepEqual(child.posted, [{ message: { type: "kelva.tts.pong" }, targetOrigin: "https://widgets.kelva.io" }]);
  assert.deepEqual(window.posted, []);
});

test("a ping without a source is answered to the bridge's own window", async () => {
  const { window } = installedBridge({ origin: "null" });
  window.receive({ type: "kelva.tts.ping" }, "null", null);
  await settle();
  assert.deepEqual(window.posted, [{ message: { type: "kelva.tts.pong" }, targetOrigin: "*" }]);
});

test("a pong that cannot be posted is swallowed and the bridge goes on", async (t) => {
  const { window, shell } = installedBridge();
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  t.after(() => process.off("unhandledRejection", onUnhandled));
  const closed = {
    postMessage() {
      throw new Error("the frame is gone");
    },
  };
  window.receive({ type: "kelva.tts.ping" }, "https://panel.kelva.io", closed);
  await settle();
  window.receive({ type: "kelva.tts.speak", text: "still here" });
  await settle();
  assert.deepEqual(unhandled, []);
  assert.deepEqual(shell.callsOf("tts_speak"), [{ text: "still here", lang: "fa-IR", rate: 1 }]);
});
