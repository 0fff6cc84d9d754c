import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";

import { FakeShell, FakeWindow, runBridge, settle } from "./fake_window.mjs";

test("installation marks the window and leaks nothing else into the page", () => {
  const window = new FakeWindow();
  const before = new Set(Object.keys(window));
  const context = runBridge(window);
  assert.equal(window.__KELVA_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.equal(window.__KELVA_DESKTOP__, true);
  const added = Object.keys(window).filter((key) => !before.has(key));
  assert.deepEqual(added.sort(), ["__KELVA_DESKTOP_BRIDGE_INSTALLED__", "__KELVA_DESKTOP__"]);
  assert.deepEqual(Object.keys(context).sort(), ["URL", "window"]);
});

test("a second run in the same document adds no second listener", async () => {
  const window = new FakeWindow();
  const shell = new FakeShell({ tts_available: () => Promise.resolve(true) });
  window.kelvaShell = shell;
  const context = runBridge(window);
  runBridge(window, context);
  runBridge(window); // and from another script context of the same document
  window.receive({ type: "kelva.tts.speak", text: "once" });
  await settle();
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  assert.equal(shell.callsOf("tts_available").length, 1);
  assert.equal(shell.callsOf("tts_speak").length, 1);
  assert.equal(window.posted.length, 1);
});

test("a window already marked as bridged gets no listener at all", async () => {
  const window = new FakeWindow();
  const shell = new FakeShell({ tts_available: () => Promise.resolve(true) });
  window.kelvaShell = shell;
  window.__KELVA_DESKTOP_BRIDGE_INSTALLED__ = 1;
  runBridge(window);
  window.receive({ type: "kelva.tts.speak", text: "hello" });
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  assert.deepEqual(shell.calls, []);
  assert.deepEqual(window.posted, []);
  assert.equal(window.__KELVA_DESKTOP__, undefined);
});

test("each new document asks again with fresh state", async () => {
  const answers = [false, true];
  const shell = new FakeShell({ tts_available: () => Promise.resolve(answers.shift()) });
  const pongs = [];
  for (let document = 0; document < 2; ++document) {
    const window = new FakeWindow();
    window.kelvaShell = shell;
    runBridge(window, vm.createContext({ window, URL }));
    window.receive({ type: "kelva.tts.ping" });
    await settle();
    pongs.push(window.posted.length);
  }
  assert.deepEqual(pongs, [0, 1]);
  assert.equal(shell.callsOf("tts_available").length, 2);
});
