import assert from "node:assert/strict";
import { test } from "node:test";

import { deferred } from "./fake_window.mjs";
import { FakeShellChannel, outcomeWithin, settle, until } from "./page_api_harness.mjs";

// A shell whose event.listen answers 101, 102, ...; `hold` may keep a reply back.
function shellWithListeners({ hold, polled = false } = {}) {
  let remote = 100;
  const channel = new FakeShellChannel({
    polled,
    answer: (call) => {
      if (call.command === "event.listen") {
        const value = ++remote;
        return hold ? hold.promise.then(() => ({ value })) : { value };
      }
      return channel.nextAnswer ? channel.nextAnswer(call) : { value: null };
    },
  });
  return channel;
}

// Objects made in the page's realm, for comparing with this one's.
const plain = (value) => JSON.parse(JSON.stringify(value));

const eventLine = (remote, payload, event = "kelva://update-progress") => ({ event, listeners: [remote], payload });

// The same page-visible behaviour whether the stream is one endless response or a series of polls.
for (const [delivery, polled] of [["streamed", false], ["polled", true]]) {
  test(`${delivery}: a call settles only after the events it emitted reached the listeners`, async () => {
    const channel = shellWithListeners({ polled });
    const seen = [];
    await channel.api.event.listen("kelva://update-progress", (event) => seen.push(event.payload.percent));
    const [stream] = channel.streams;
    assert.deepEqual(channel.callsOf("event.listen")[0].head.args, { event: "kelva://update-progress", stream: stream.id });

    // The reply says the stream holds one line more than the page has read.
    channel.nextAnswer = () => ({ value: 42, stream_lines: stream.lines + 1 });
    const call = channel.api.invoke("kelva_update_chunk", {});
    assert.equal(await outcomeWithin(call, 100), "pending");
    assert.equal(channel.callsOf("kelva_update_chunk")[0].head.stream, stream.id);
    stream.line(eventLine(101, { percent: 50 }));
    assert.deepEqual(await outcomeWithin(call), { value: 42 });
    assert.deepEqual(seen, [50]);
  });

  test(`${delivery}: events that arrive before the listener's own reply are delivered once it comes`, async () => {
    const hold = deferred();
    const channel = shellWithListeners({ hold, polled });
    const seen = [];
    const listening = channel.api.event.listen("kelva://update-progress", (event) => seen.push(event));
    assert.ok(await until(() => channel.callsOf("event.listen").length === 1));
    const [stream] = channel.streams;
    stream.line(eventLine(101, { percent: 1 }));
    stream.line(eventLine(101, { percent: 2 }));
    await settle(20);
    assert.deepEqual(seen, []);
    hold.resolve();
    await listening;
    assert.deepEqual(
      plain(seen.map(({ event, payload }) => ({ event, payload }))),
      [
        { event: "kelva://update-progress", payload: { percent: 1 } },
        { event: "kelva://update-progress", payload: { percent: 2 } },
      ],
    );
    assert.equal(seen[0].id, seen[1].id);
  });

  test(`${delivery}: a line the page cannot read ends that stream: waiting calls settle, listeners move to a new stream`, async () => {
    const channel = shellWithListeners({ polled });
    const seen = [];
    await channel.api.event.listen("kelva://update-progress", (event) => seen.push(event));
    const [first] = channel.streams;
    first.line(eventLine(101, { percent: 10 }));

    channel.nextAnswer = () => ({ value: "done", stream_lines: first.lines + 5 });
    const waiting = channel.api.invoke("kelva_update_chunk", {});
    assert.equal(await outcomeWithin(waiting, 50), "pending");
    first.write("{not json\n");
    assert.deepEqual(await outcomeWithin(waiting), { value: "done" }, "a call waiting on the broken stream hangs");

    assert.ok(await until(() => channel.streams.length === 2), "no new stream was opened");
    const second = channel.streams[1];
    assert.equal(second.frame, first.frame, "the new stream must replace the old one of the same frame");
    assert.ok(await until(() => channel.callsOf("event.listen").length === 2), "the listener was not subscribed again");
    assert.equal(channel.callsOf("event.listen")[1].head.args.stream, second.id);
    await settle(10);
    second.line(eventLine(102, { percent: 20 }));
    assert.ok(await until(() => seen.length === 2));
    assert.deepEqual(seen.map((event) => event.payload.percent), [10, 20]);
    assert.equal(seen[1].id, seen[0].id, "the listener keeps its id");
  });

  test(`${delivery}: a stream the shell closes is replaced, and unlisten reaches the listener on the new one`, async () => {
    const channel = shellWithListeners({ polled });
    const seen = [];
    const unlisten = await channel.api.event.listen("kelva://update-progress", (event) => seen.push(event.payload));
    channel.streams[0].close(); // as the shell does for a reader that fell too far behind
    assert.ok(await until(() => channel.callsOf("event.listen").length === 2));
    await settle(10);
    const second = channel.streams[1];
    second.line(eventLine(102, { percent: 30 }));
    assert.ok(await until(() => seen.length === 1));

    await unlisten();
    assert.deepEqual(channel.callsOf("event.unlisten").map((call) => call.head.args), [{ id: 102 }]);
    second.line(eventLine(102, { percent: 40 }));
    await settle(20);
    assert.deepEqual(plain(seen), [{ percent: 30 }]);
  });

  test(`${delivery}: without listeners a closed stream is not reopened`, async () => {
    const channel = shellWithListeners({ polled });
    const unlisten = await channel.api.event.listen("kelva://update-progress", () => {});
    await unlisten();
    channel.streams[0].close();
    await settle(200);
    assert.equal(channel.streams.length, 1);
  });
}
