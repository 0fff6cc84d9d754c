import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";

import { deferred } from "./fake_window.mjs";
import { FakeShellChannel, settle } from "./page_api_harness.mjs";

const long = (char, length = 64 * 1024) => char.repeat(length);

test("call bodies: short arguments as JSON, the longest long string behind a NUL", async () => {
  const cases = [
    { label: "no arguments", args: undefined, head: { args: {} }, rest: null },
    { label: "short ones", args: { text: "سلام", rate: 1.5, lang: null }, head: { args: { text: "سلام", rate: 1.5, lang: null } }, rest: null },
    { label: "just under the tail length", args: { path: long("a", 64 * 1024 - 1) }, head: { args: { path: long("a", 64 * 1024 - 1) } }, rest: null },
    { label: "one long string", args: { path: long("a"), other: 1 }, head: { args: { other: 1 }, tail: "path" }, rest: long("a") },
    {
      label: "two long strings: the longer is the tail",
      args: { first: long("b"), second: long("c", 70000) },
      head: { args: { first: long("b") }, tail: "second" },
      rest: long("c", 70000),
    },
    {
      label: "a tail that holds NULs and a lone surrogate as they are",
      args: { path: `${long("d")}\u0000\u00e9` },
      head: { args: {}, tail: "path" },
      rest: `${long("d")}\u0000\u00e9`,
    },
  ];
  for (const { label, args, head, rest } of cases) {
    const channel = new FakeShellChannel();
    await channel.invoke("path.basename", args);
    const [call] = channel.calls;
    assert.equal(call.command, "path.basename", label);
    assert.ok(JSON.stringify(call.head) === JSON.stringify(head), `${label}: head ${JSON.stringify(call.head).slice(0, 200)}`);
    assert.ok((call.rest === null ? null : call.rest.toString("utf8")) === rest, `${label}: what follows the head`);
  }
});

test("a key named __proto__ stays a plain key, also next to a tail", async () => {
  const channel = new FakeShellChannel();
  const args = vm.runInContext(`JSON.parse('{"__proto__": "x", "path": "${long("a")}"}')`, channel.context);
  await channel.api.invoke("path.basename", args);
  const [call] = channel.calls;
  assert.equal(call.head.tail, "path");
  assert.deepEqual(Object.keys(call.head.args), ["__proto__"]);
  assert.equal(call.head.args.__proto__, "x");
});

test("objects that are not plain go as the JSON of the whole envelope", async () => {
  const channel = new FakeShellChannel();
  await channel.api.invoke("path.basename", vm.runInContext('({ toJSON: () => ({ path: "p" }) })', channel.context));
  assert.deepEqual(channel.calls[0].head, { args: { path: "p" } });
});

test("command names are sent escaped in the address", async () => {
  const channel = new FakeShellChannel();
  await channel.api.invoke("a/b?c#d é", {});
  assert.equal(channel.calls[0].command, "a/b?c#d é");
});

test("a declared Base64 argument goes as bytes only where the engine decodes it as the shell would", async () => {
  const bytes = Buffer.alloc(60 * 1024, 7);
  const text = bytes.toString("base64"); // 80 KiB of text
  const wrapped = text.replace(/.{76}/g, "$&\r\n");
  const cases = [
    { label: "plain", data: text, declared: true, engine: true, asBytes: true },
    { label: "with line breaks", data: wrapped, declared: true, engine: true, asBytes: true },
    { label: "with a form feed, which the shell refuses", data: `${text}\f`, declared: true, engine: true, asBytes: false },
    // What the page skips follows the application's declared white space.
    { label: "with a form feed, which this application skips", data: `${text}\f`, declared: true, engine: true,
      skipped: "\t\n\f\r ", asBytes: true },
    { label: "with line breaks, which this application refuses", data: wrapped, declared: true, engine: true,
      skipped: "\t ", asBytes: false },
    { label: "with a tab, which this application skips", data: `\t${text}`, declared: true, engine: true,
      skipped: "\t ", asBytes: true },
    { label: "not valid Base64", data: `${text.slice(0, -2)}!!`, declared: true, engine: true, asBytes: false },
    { label: "an argument the application does not declare", data: text, declared: false, engine: true, asBytes: false },
    { label: "an engine without the decoder", data: text, declared: true, engine: false, asBytes: false },
  ];
  for (const { label, data, declared, engine, skipped, asBytes } of cases) {
    const channel = new FakeShellChannel({
      base64Arguments: declared ? { kelva_update_chunk: { data: true } } : {},
      base64Skipped: skipped,
      withFromBase64: engine,
    });
    await channel.invoke("kelva_update_chunk", { data, other: long("x") });
    const [call] = channel.calls;
    if (asBytes) {
      assert.deepEqual(call.head, { args: { other: long("x") }, bytes: "data" }, label);
      assert.ok(call.rest.equals(bytes), label);
    } else {
      // The longest long string is the tail: here the piece itself.
      assert.equal(call.head.bytes, undefined, label);
      assert.equal(call.head.tail, "data", label);
      assert.equal(call.rest.toString("utf8"), data, label);
      assert.equal(call.head.args.other, long("x"), label);
    }
  }
});

test("replies: a value fulfils, an error text rejects as the same string, a failed fetch names the command", async () => {
  const channel = new FakeShellChannel({
    answer: (call) =>
      ({ fails: { error: "no tts backend" }, gone: { fetchFails: "Load failed" } })[call.command] ?? { value: { list: [1, 2] } },
  });
  assert.deepEqual(await channel.api.invoke("works", {}), { list: [1, 2] });
  await assert.rejects(channel.api.invoke("fails", {}), (error) => error === "no tts backend");
  await assert.rejects(channel.api.invoke("gone", {}), (error) => error === "call of gone failed: Load failed");
});

test("large calls made at once go out a few at a time, in the order they were made", async () => {
  const answers = [];
  const channel = new FakeShellChannel({
    answer: () => {
      const answer = deferred();
      answers.push(answer);
      return answer.promise;
    },
  });
  const piece = 40 * 1024 * 1024;
  const calls = ["first", "second", "small"].map((label, at) =>
    channel.api.invoke("kelva_update_chunk", channel.local({ label, data: at < 2 ? "a".repeat(piece) : "b" })),
  );
  await settle(10);
  assert.deepEqual(channel.calls.map((call) => call.head.args.label), ["first"], "two 40 M bodies went out at once");
  // The small call waited behind the second, so that the shell still sees them in order; it fits beside it.
  answers[0].resolve({ value: 1 });
  await settle(10);
  assert.deepEqual(channel.calls.map((call) => call.head.args.label), ["first", "second", "small"]);
  answers[1].resolve({ value: 2 });
  answers[2].resolve({ value: 3 });
  assert.deepEqual(await Promise.all(calls), [1, 2, 3]);
});

test("small calls are not held back by one another", async () => {
  const channel = new FakeShellChannel({ answer: () => new Promise(() => {}) });
  for (let at = 0; at < 50; at += 1) channel.api.invoke("tts_available", {});
  await settle(10);
  assert.equal(channel.calls.length, 50);
});
