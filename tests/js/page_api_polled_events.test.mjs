// The polled event stream against a fake poll endpoint that misbehaves: what
// the page sees stays as with one streamed response, and polling never spins.
import assert from "node:assert/strict";
import { test } from "node:test";

import { FakeShellChannel, outcomeWithin, pollAnswer, settle, until } from "./page_api_harness.mjs";

function polledShell() {
  let remote = 100;
  const channel = new FakeShellChannel({
    polled: true,
    answer: (call) => {
      if (call.command === "event.listen") return { value: ++remote };
      return channel.nextAnswer ? channel.nextAnswer(call) : { value: null };
    },
  });
  return channel;
}

const eventText = (n) => JSON.stringify({ event: "tick", listeners: [101], payload: n });

async function listening(channel) {
  const seen = [];
  await channel.api.event.listen("tick", (event) => seen.push(event.payload));
  return seen;
}

test("lines come in order, each once, however they fall between polls; each poll acknowledges what the page took", async () => {
  const channel = polledShell();
  const seen = await listening(channel);
  const [stream] = channel.streams;
  const expected = [];
  let n = 0;
  // Bursts of 1 to 7 lines, some while a poll is held, some while none is out.
  for (const burst of [1, 3, 7, 2, 1, 5, 4]) {
    for (let i = 0; i < burst; i++) {
      stream.write(`${eventText(++n)}\n`);
      expected.push(n);
    }
    if (burst % 2) await settle(1);
  }
  assert.ok(await until(() => seen.length >= expected.length), `only ${seen.length} of ${expected.length} lines arrived`);
  await settle(20);
  assert.deepEqual(seen, expected);
  // Line 1 is the id line; every poll's `after` is the number of lines taken by then, never less.
  assert.equal(stream.polls[0], 1);
  for (let i = 1; i < stream.polls.length; i++) assert.ok(stream.polls[i] > stream.polls[i - 1], `polls went ${stream.polls}`);
  assert.equal(stream.polls.at(-1), stream.lines, "the last poll does not acknowledge every line taken");
  assert.ok(stream.held, "no poll is waiting for the next line");
});

test("a batch that repeats taken lines gives each line once; a batch past the next line ends the stream", async () => {
  const channel = polledShell();
  const seen = await listening(channel);
  const [stream] = channel.streams;
  stream.line({ event: "tick", listeners: [101], payload: 1 });
  assert.ok(await until(() => seen.length === 1));

  // Answers the shell would never give (line 1 is the id line, event n is line n + 1):
  // a replay of everything, an old batch, events 2 and 3, then 2 to 4 again.
  const answers = [
    pollAnswer([JSON.stringify({ stream: stream.id }), eventText(1)], 2, false),
    pollAnswer([eventText(1)], 2, false),
    pollAnswer([eventText(2), eventText(3)], 4, false),
    pollAnswer([eventText(2), eventText(3), eventText(4)], 5, false),
    // Events 5 and 6 never came: 7 must not be delivered out of order.
    pollAnswer([eventText(7)], 8, false),
  ];
  stream.answerPoll = () => (answers.length ? { text: answers.shift() } : null);
  stream.expire();
  assert.ok(await until(() => channel.streams.length === 2), "a batch with lost lines did not end the stream");
  assert.deepEqual(seen, [1, 2, 3, 4]);
  assert.ok(await until(() => channel.callsOf("event.listen").length === 2), "the listener did not move to the new stream");
  const second = channel.streams[1];
  await settle(10);
  second.line({ event: "tick", listeners: [102], payload: 8 });
  assert.ok(await until(() => seen.length === 5));
  assert.deepEqual(seen, [1, 2, 3, 4, 8]);
});

test("empty answers that come at once are polled again less and less often, and lines still arrive", async () => {
  const channel = polledShell();
  const seen = await listening(channel);
  const [stream] = channel.streams;
  stream.answerPoll = (after) => ({ text: pollAnswer([], after, false) });
  stream.expire();
  let polls;
  try {
    await settle(700);
    polls = stream.polls.length;
  } finally {
    stream.answerPoll = null; // from here polls are held: a page that spins stops with them
  }
  // 0, 50, 150, 350, 750 ms: a loop without a pause makes hundreds of polls here.
  assert.ok(polls <= 6, `${polls} polls in 700 ms`);
  assert.ok(polls >= 3, `polling stopped after ${polls} polls`);
  stream.line({ event: "tick", listeners: [101], payload: 1 });
  assert.ok(await until(() => seen.length === 1, 3000), "a line after the empty answers was not delivered");
  assert.equal(channel.streams.length, 1, "empty answers must not end the stream");
});

test("a stream the shell closes delivers its last lines, then is polled no more", async () => {
  const channel = polledShell();
  const seen = await listening(channel);
  const [stream] = channel.streams;
  channel.nextAnswer = () => ({ value: "done", stream_lines: stream.lines + 2 });
  const waiting = channel.api.invoke("kelva_update_chunk", {});
  assert.equal(await outcomeWithin(waiting, 50), "pending");
  stream.answerPoll = () => ({ text: pollAnswer([eventText(1), eventText(2)], 3, true) });
  stream.expire();
  assert.deepEqual(await outcomeWithin(waiting), { value: "done" });
  assert.deepEqual(seen, [1, 2]);
  const polls = stream.polls.length;
  assert.ok(await until(() => channel.streams.length === 2), "no new stream after the close");
  await settle(100);
  assert.equal(stream.polls.length, polls, "a closed stream was polled again");
});

test("a poll that fails or is refused ends the stream as a broken response does, and reopening backs off", async () => {
  for (const failing of [{ fetchFails: "network down" }, { error: "unknown event stream" }, { text: "{not json\n" }, { text: "" }]) {
    const channel = polledShell();
    const seen = await listening(channel);
    const [stream] = channel.streams;
    channel.nextAnswer = () => ({ value: "done", stream_lines: stream.lines + 1 });
    const waiting = channel.api.invoke("kelva_update_chunk", {});
    assert.equal(await outcomeWithin(waiting, 50), "pending");
    stream.answerPoll = () => failing;
    stream.expire();
    assert.deepEqual(await outcomeWithin(waiting), { value: "done" }, `a call waits on a stream whose poll got ${JSON.stringify(failing)}`);
    assert.ok(await until(() => channel.streams.length === 2), `no new stream after ${JSON.stringify(failing)}`);
    const polls = stream.polls.length;
    await settle(100);
    assert.equal(stream.polls.length, polls, "the broken stream was polled again");
    assert.deepEqual(seen, []);
  }

  // Every poll of every stream fails: new streams at 50, 100, 200, 400 ms ... not in a loop.
  const channel = polledShell();
  await listening(channel);
  const failAll = (stream) => {
    stream.answerPoll = () => ({ fetchFails: "network down" });
    stream.expire();
  };
  failAll(channel.streams[0]);
  let watched = 1;
  const deadline = Date.now() + 1000;
  while (Date.now() < deadline) {
    while (watched < channel.streams.length) failAll(channel.streams[watched++]);
    await settle(5);
  }
  assert.ok(channel.streams.length <= 6, `${channel.streams.length} streams opened in one second`);
  assert.ok(channel.streams.length >= 3, "reopening stopped");
});
