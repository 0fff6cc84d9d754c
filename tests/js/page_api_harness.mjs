// Runs the page API script in a fresh script context with a fake `fetch` that
// stands for the shell: the test answers each call and writes the frame's
// event stream line by line, as one endless response or, with `polled`, as
// answers to the page's polls (the shell's kept lines, numbered from 1).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const scriptPath = new URL("../../webshell/js/page_api.js", import.meta.url);
const scriptText = readFileSync(scriptPath, "utf8");

// Names of the harness's own: the page API takes whatever the application gives.
export const globalName = "pageHost";
export const endpoint = "page-call://localhost/";

// One call as the shell received it: the command, the raw body and its parts.
export class ReceivedCall {
  constructor(url, body) {
    this.command = decodeURIComponent(url.slice(endpoint.length));
    this.body = body;
    const bytes = typeof body === "string" ? Buffer.from(body, "utf8") : Buffer.from(body);
    const nul = bytes.indexOf(0);
    this.head = JSON.parse(bytes.subarray(0, nul < 0 ? bytes.length : nul).toString("utf8"));
    this.rest = nul < 0 ? null : bytes.subarray(nul + 1);
  }
}

export class FakeShellChannel {
  // `answer(call)` gives { value } or { error }, and optionally `stream_lines`; by default every call fulfils with null.
  // `base64Skipped`: the white space the application's Base64 decoder skips.
  // `polled`: the stream is delivered by polls, as where responses must be whole.
  constructor({ base64Arguments = {}, base64Skipped = "\t\n\r ", withFromBase64 = false, answer, polled = false } = {}) {
    this.calls = [];
    this.streams = [];
    this.answer = answer ?? (() => ({ value: null }));
    this.polled = polled;
    const markers = [
      ["/*GLOBAL_NAME*/ ''", globalName],
      ["/*CALL_ENDPOINT*/ ''", endpoint],
      ["/*BASE64_ARGUMENTS*/ {}", base64Arguments],
      ["/*BASE64_SKIPPED*/ ''", base64Skipped],
      ["/*POLLED_STREAMS*/ false", polled],
    ];
    const source = markers.reduce((text, [marker, value]) => fillIn(text, marker, value), scriptText);
    const window = {
      fetch: (url, init) => this.fetch(url, init),
    };
    this.window = window;
    // The page's timers keep no test file alive: a stream that keeps being
    // retried would otherwise hold the process open after its test.
    const pageTimeout = (callback, ms) => setTimeout(callback, ms).unref();
    this.context = vm.createContext({ window, setTimeout: pageTimeout, crypto, TextDecoder, TextEncoder, encodeURIComponent });
    if (withFromBase64)
      vm.runInContext(
        "Uint8Array.fromBase64 = function (text) { return Uint8Array.from(decode(text)); }",
        Object.assign(this.context, { decode: (text) => strictBase64(text) }),
      );
    vm.runInContext(source, this.context);
    this.api = window[globalName];
  }

  fetch(url, init) {
    const call = new ReceivedCall(url, init.body);
    this.calls.push(call);
    if (call.command === "event.stream") return Promise.resolve(this.polled ? this.openPolledStream(call) : this.openStream(call));
    if (call.command === "event.next" && this.polled) return this.poll(call);
    return Promise.resolve(this.answer(call)).then((answer) => {
      if ("fetchFails" in answer) throw new TypeError(answer.fetchFails);
      const reply = "error" in answer ? { ok: false, error: answer.error } : { ok: true, value: answer.value };
      reply.stream_lines = answer.stream_lines ?? 0;
      return new Response(JSON.stringify(reply), { headers: { "content-type": "application/json" } });
    });
  }

  openStream(call) {
    let controller;
    const body = new ReadableStream({ start: (c) => (controller = c) });
    const stream = {
      id: `stream-${this.streams.length + 1}`,
      frame: call.head.args.frame,
      lines: 0,
      write: (text) => controller.enqueue(new TextEncoder().encode(text)),
      line(message) {
        this.lines += 1;
        this.write(`${JSON.stringify(message)}\n`);
      },
      close: () => controller.close(),
    };
    this.streams.push(stream);
    stream.line({ stream: stream.id });
    return new Response(body, { headers: { "content-type": "application/x-ndjson" } });
  }

  // As the shell's polled stream: every line is kept (line 1 is the id line);
  // a poll is answered at once when lines follow its `after` or the stream is
  // closed, else held until a line comes, the stream closes, a newer poll comes
  // or the test calls expire(). `stream.answerPoll(after)` may answer instead:
  // { text } (the raw body), { error } (a refusal) or { fetchFails }.
  openPolledStream(call) {
    const stream = {
      id: `stream-${this.streams.length + 1}`,
      frame: call.head.args.frame,
      kept: [],
      closed: false,
      held: null,
      polls: [],
      answerPoll: null,
      get lines() {
        return this.kept.length;
      },
      write(text) {
        assert(text.endsWith("\n"), "the fake keeps whole lines");
        this.kept.push(...text.slice(0, -1).split("\n"));
        this.release();
      },
      line(message) {
        this.write(`${JSON.stringify(message)}\n`);
      },
      close() {
        this.closed = true;
        this.release();
      },
      batch(after) {
        return pollAnswer(this.kept.slice(after), this.kept.length, this.closed);
      },
      release() {
        if (!this.held) return;
        const { after, answer } = this.held;
        this.held = null;
        answer(this.batch(after));
      },
      expire() {
        if (!this.held) return;
        const { answer } = this.held;
        this.held = null;
        answer(pollAnswer([], this.kept.length, this.closed));
      },
    };
    this.streams.push(stream);
    stream.kept.push(JSON.stringify({ stream: stream.id }));
    return ndjson(`${stream.kept[0]}\n`);
  }

  // Answered in a later task, as an engine answers a fetch: a page that polls
  // in a loop then still lets timers run.
  poll(call) {
    return new Promise((resolve) => setImmediate(resolve)).then(() => this.pollNow(call));
  }

  pollNow(call) {
    const { stream: id, after } = call.head.args;
    const stream = this.streams.find((candidate) => candidate.id === id);
    if (!stream) return Promise.resolve(reply({ ok: false, error: "unknown event stream" }));
    stream.polls.push(after);
    const custom = stream.answerPoll ? stream.answerPoll(after) : null;
    if (custom) {
      if ("fetchFails" in custom) return Promise.reject(new TypeError(custom.fetchFails));
      if ("error" in custom) return Promise.resolve(reply({ ok: false, error: custom.error }));
      return Promise.resolve(ndjson(custom.text));
    }
    // Lines up to `after` are acknowledged: the page has them.
    return new Promise((resolve) => {
      const answer = (text) => resolve(ndjson(text));
      if (after < stream.kept.length || stream.closed) return answer(stream.batch(after));
      stream.expire();
      stream.held = { after, answer };
    });
  }

  // `args` as the page's own realm would make it (the page API treats objects of other realms as not plain).
  local(args) {
    return args === undefined ? undefined : vm.runInContext(`JSON.parse(${JSON.stringify(JSON.stringify(args))})`, this.context);
  }

  // Invokes through the page API with arguments made in the page's realm.
  invoke(command, args) {
    return this.api.invoke(command, this.local(args));
  }

  callsOf(command) {
    return this.calls.filter((call) => call.command === command);
  }
}

// The body of an answer to a poll, as the shell's poll_answer() writes it.
export function pollAnswer(lines, last, closed) {
  return `{"last":${last},"closed":${closed}}\n${lines.map((line) => `${line}\n`).join("")}`;
}

function ndjson(text) {
  return new Response(text, { headers: { "content-type": "application/x-ndjson" } });
}

function reply(body) {
  return new Response(JSON.stringify({ stream_lines: 0, ...body }), { headers: { "content-type": "application/json" } });
}

function fillIn(source, marker, value) {
  assert(source.includes(marker), `the page API script has no ${marker}`);
  return source.replace(marker, JSON.stringify(value));
}

// The strict decoder a page engine would use: whitespace other than form feed skipped, bad text refused.
function strictBase64(text) {
  // As the engine's: every ASCII white space skipped.
  const clean = text.replace(/[\t\n\f\r ]/g, "");
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(clean) || clean.length % 4 === 1) throw new SyntaxError("bad base64");
  return Buffer.from(clean, "base64");
}

// Lets every settled promise run its handlers, and timers of 0 ms fire.
export function settle(ms = 0) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The promise's outcome, or "pending" when it has not settled within `ms`.
export function outcomeWithin(promise, ms = 500) {
  return Promise.race([
    promise.then(
      (value) => ({ value }),
      (error) => ({ error }),
    ),
    new Promise((resolve) => setTimeout(() => resolve("pending"), ms)),
  ]);
}

// Waits until `check()` is true, for at most `ms`.
export async function until(check, ms = 2000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) return false;
    await settle(5);
  }
  return true;
}
