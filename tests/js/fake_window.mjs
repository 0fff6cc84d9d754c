// A small stand-in for the page's window, enough to run the bridge script in a
// fresh script context and watch what it asks of the shell and what it posts.
import { readFileSync } from "node:fs";
import vm from "node:vm";

const scriptPath = new URL("../../shell/src/bridge/bridge.js", import.meta.url);
export const bridgeSource = readFileSync(scriptPath, "utf8").replaceAll("@KELVA_PLATFORM_DOMAIN@", "kelva.io");

// Node's own MessageEvent only takes a MessagePort as its source.
export class FakeMessageEvent extends Event {
  constructor({ data, origin, source = null }) {
    super("message");
    Object.defineProperties(this, {
      data: { value: data },
      origin: { value: origin },
      source: { value: source },
    });
  }
}

// Something that can be posted to, like a window or a frame.
export class FakePostTarget extends EventTarget {
  constructor() {
    super();
    this.posted = [];
  }

  postMessage(message, targetOrigin) {
    this.posted.push({ message: structuredClone(message), targetOrigin });
  }
}

export class FakeWindow extends FakePostTarget {
  constructor(origin = "https://panel.kelva.io") {
    super();
    this.location = { origin };
  }

  // A message as the page's own frames would post it; `source` defaults to this window.
  receive(data, origin = this.location.origin, source = this) {
    this.dispatchEvent(new FakeMessageEvent({ data, origin, source }));
  }
}

// The page-side API. Each command answers through `answers[command]`, a function
// of the call's arguments; by default every command fulfils with null.
export class FakeShell {
  constructor(answers = {}) {
    this.calls = [];
    this.answers = answers;
  }

  invoke(command, args) {
    this.calls.push({ command, args: structuredClone(args) });
    const answer = this.answers[command];
    return answer ? answer(args) : Promise.resolve(null);
  }

  callsOf(command) {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }
}

// A promise whose end the test decides, to hold an answer back.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Runs the bridge script against `window` in a context of its own; returns the context's global.
export function runBridge(window, context = vm.createContext({ window, URL })) {
  vm.runInContext(bridgeSource, context);
  return context;
}

// Lets every pending promise reaction run.
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// A window with the bridge installed and a shell whose engine is present.
export function installedBridge({ origin, answers } = {}) {
  const window = new FakeWindow(origin);
  const shell = new FakeShell({ tts_available: () => Promise.resolve(true), ...answers });
  window.kelvaShell = shell;
  runBridge(window);
  return { window, shell };
}
