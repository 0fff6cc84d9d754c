import assert from "node:assert/strict";
import { test } from "node:test";

import { installedBridge, settle } from "./fake_window.mjs";

const emoji = "\u{1F600}"; // two UTF-16 code units

// `spoken` is what reaches tts_speak, or null when the speak is dropped.
const rows = [
  { name: "plain text with defaults", message: { text: "hello" }, spoken: { text: "hello", lang: "fa-IR", rate: 1 } },
  { name: "trimmed both ends", message: { text: " \n\t hello \u3000\r\n" }, spoken: { text: "hello", lang: "fa-IR", rate: 1 } },
  { name: "inner white space kept", message: { text: "a \n b" }, spoken: { text: "a \n b", lang: "fa-IR", rate: 1 } },
  { name: "cut at 400 code units", message: { text: "x".repeat(450) }, spoken: { text: "x".repeat(400), lang: "fa-IR", rate: 1 } },
  { name: "exactly 400 code units", message: { text: "y".repeat(400) }, spoken: { text: "y".repeat(400), lang: "fa-IR", rate: 1 } },
  { name: "astral characters count as two", message: { text: emoji.repeat(250) }, spoken: { text: emoji.repeat(200), lang: "fa-IR", rate: 1 } },
  {
    name: "cut may split an astral character",
    message: { text: "a" + emoji.repeat(200) },
    spoken: { text: "a" + emoji.repeat(199) + "\uD83D", lang: "fa-IR", rate: 1 },
  },
  { name: "cut before trim", message: { text: "x".repeat(398) + "  tail" }, spoken: { text: "x".repeat(398), lang: "fa-IR", rate: 1 } },
  { name: "white space fills the first 400 units", message: { text: " ".repeat(400) + "word" }, spoken: null },
  { name: "white space and line terminators only", message: { text: " \n\r\t\v\f\u00a0\u2028\u2029\u3000\ufeff" }, spoken: null },
  { name: "empty text", message: { text: "" }, spoken: null },
  { name: "no text", message: {}, spoken: null },
  { name: "text not a string", message: { text: 42 }, spoken: null },
  { name: "text as a boxed string", message: { text: new String("boxed") }, spoken: null },
  { name: "language passed on whole", message: { text: "hi", lang: "en-US" }, spoken: { text: "hi", lang: "en-US", rate: 1 } },
  { name: "empty language kept", message: { text: "hi", lang: "" }, spoken: { text: "hi", lang: "", rate: 1 } },
  { name: "language not a string", message: { text: "hi", lang: 7 }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "language null", message: { text: "hi", lang: null }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate 2 is the top", message: { text: "hi", rate: 2 }, spoken: { text: "hi", lang: "fa-IR", rate: 2 } },
  { name: "small positive rate", message: { text: "hi", rate: 0.05 }, spoken: { text: "hi", lang: "fa-IR", rate: 0.05 } },
  { name: "fractional rate", message: { text: "hi", rate: 1.5 }, spoken: { text: "hi", lang: "fa-IR", rate: 1.5 } },
  { name: "rate zero", message: { text: "hi", rate: 0 }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "negative rate", message: { text: "hi", rate: -1 }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate above 2", message: { text: "hi", rate: 3 }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate just above 2", message: { text: "hi", rate: 2.0000001 }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate as a string", message: { text: "hi", rate: "1.5" }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate NaN", message: { text: "hi", rate: NaN }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
  { name: "rate infinite", message: { text: "hi", rate: Infinity }, spoken: { text: "hi", lang: "fa-IR", rate: 1 } },
];

for (const row of rows) {
  test(`speak: ${row.name}`, async () => {
    const { window, shell } = installedBridge();
    window.receive({ type: "kelva.tts.speak", ...row.message });
    await settle();
    assert.deepEqual(shell.callsOf("tts_speak"), row.spoken === null ? [] : [row.spoken]);
  });
}

test("a dropped speak does not ask for the engine", async () => {
  const { window, shell } = installedBridge();
  window.receive({ type: "kelva.tts.speak", text: "   " });
  await settle();
  assert.deepEqual(shell.calls, []);
});

test("messages that are not the bridge's are ignored", async () => {
  const { window, shell } = installedBridge();
  for (const data of [
    "kelva.tts.ping",
    null,
    undefined,
    0,
    {},
    { type: 5 },
    { type: ["kelva.tts.ping"] },
    { type: "tts.ping" },
    { type: "Kelva.tts.ping" },
    { type: " kelva.tts.ping" },
    { type: "other.kelva.tts.speak", text: "hi" },
  ]) {
    window.receive(data);
  }
  // Carrying the prefix is not enough: an unknown verb or a pong does nothing either.
  window.receive({ type: "kelva.tts.pong" });
  window.receive({ type: "kelva.tts.speakx", text: "hi" });
  window.receive({ type: "kelva.tts." });
  await settle();
  assert.deepEqual(shell.calls, []);
  assert.deepEqual(window.posted, []);
});

test("two speaks in a row are both handed over once the engine is known", async () => {
  const { window, shell } = installedBridge();
  window.receive({ type: "kelva.tts.ping" });
  await settle();
  window.receive({ type: "kelva.tts.speak", text: "one" });
  window.receive({ type: "kelva.tts.speak", text: "two", lang: "de", rate: 0.5 });
  await settle();
  assert.deepEqual(shell.callsOf("tts_speak"), [
    { text: "one", lang: "fa-IR", rate: 1 },
    { text: "two", lang: "de", rate: 0.5 },
  ]);
  assert.equal(shell.callsOf("tts_available").length, 1);
});
