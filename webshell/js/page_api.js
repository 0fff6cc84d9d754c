// Page side of the shell's call channel, run in every frame before the
// document's own scripts. Every call is a POST to <call scheme>://localhost/<command>;
// the shell judges it by the frame's origin as the engine reports it, so
// nothing here is a security boundary.
(() => {
  'use strict';
  // The application's names, filled in when a window gets the script.
  const globalName = /*GLOBAL_NAME*/ '';
  const endpoint = /*CALL_ENDPOINT*/ '';
  if (Object.prototype.hasOwnProperty.call(window, globalName)) return;

  // Captured now, before page scripts can replace them.
  const nativeFetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const Decoder = TextDecoder;
  const keysOf = Object.keys;
  const prototypeOf = Object.getPrototypeOf;
  const plainPrototype = Object.prototype;
  const createObject = Object.create;
  const hasOwn = Object.hasOwn;
  const Bytes = Uint8Array;
  const isWholeNumber = Number.isSafeInteger;
  const now = Date.now;
  const fromBase64 = typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64.bind(Uint8Array) : null;
  const encoder = new TextEncoder();

  // Setting document.domain would let two frames share one realm, and one
  // frame call through another frame's rights.
  try {
    const domain = Object.getOwnPropertyDescriptor(Document.prototype, 'domain');
    if (domain && domain.configurable) {
      Object.defineProperty(Document.prototype, 'domain', {
        get: domain.get,
        set() {
          throw new DOMException('document.domain cannot be set in this shell', 'SecurityError');
        },
        enumerable: domain.enumerable,
        configurable: false,
      });
    }
  } catch (_) {
    // An engine without the property has nothing to guard.
  }

  // This frame's event stream: one streamed response (or a series of polls),
  // one JSON line per event, and the listeners it serves. The shell closes a stream whose frame reads it
  // too slowly; a new one is then opened and every listener subscribed again
  // (events emitted in between are lost).
  let stream = null;
  const listeners = new Map(); // our id -> { event, handler, remote: the shell's id or null }
  let nextListener = 1;
  const later = setTimeout;
  // The shell keeps one stream per frame: a frame's new stream replaces its old one.
  const frameName = (() => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  })();
  const firstReopenDelay = 50;
  const longestReopenDelay = 5000;
  let reopenDelay = firstReopenDelay;

  // Where the shell can only hand over whole responses, the stream is a series
  // of polls instead of one endless response. Filled in by the shell.
  const polledStreams = /*POLLED_STREAMS*/ false;
  // The shell holds a poll until a line comes or its time is up; an empty
  // answer sooner than this says polling now would spin.
  const quickEmptyAnswer = 1000;

  // A string argument this long travels after the JSON, behind a NUL, as raw
  // text: neither side then escapes or scans it as JSON.
  const tailLength = 64 * 1024;

  // {command: {argument: true}}: arguments the application reads as Base64,
  // and the white space its decoder skips. Filled in by the shell when it
  // installs this script.
  const base64Arguments = /*BASE64_ARGUMENTS*/ {};
  const base64Skipped = /*BASE64_SKIPPED*/ '';
  // The engine's decoder skips all ASCII white space; these the application's refuses.
  const skippedOnlyHere = ['\t', '\n', '\f', '\r', ' '].filter((c) => base64Skipped.indexOf(c) === -1);

  // The bytes of a long Base64 argument, decoded here by the engine (several
  // times faster than carrying the text), but only where that gives exactly
  // what the application's own decoder would: the engine's decoder refuses
  // everything the application's would cut short or refuse, and a text with
  // white space that only the engine skips is left out. Anything else travels
  // as text.
  function decodedHere(command, key, value) {
    if (!fromBase64 || typeof value !== 'string' || value.length < tailLength) return null;
    if (!hasOwn(base64Arguments, command) || !hasOwn(base64Arguments[command], key)) return null;
    if (skippedOnlyHere.some((c) => value.indexOf(c) !== -1)) return null;
    try {
      return fromBase64(value);
    } catch (_) {
      return null;
    }
  }

  function encode(command, envelope) {
    const args = envelope.args;
    if (args === null || typeof args !== 'object' || 'toJSON' in args) return stringify(envelope);
    const prototype = prototypeOf(args);
    if (prototype !== plainPrototype && prototype !== null) return stringify(envelope);
    // No prototype: a key named __proto__ stays a plain key.
    const rest = createObject(null);
    let tailKey = null;
    let tail = '';
    let bytesKey = null;
    let bytes = null;
    for (const key of keysOf(args)) {
      const value = args[key];
      const decoded = bytesKey === null ? decodedHere(command, key, value) : null;
      if (decoded !== null) {
        bytesKey = key;
        bytes = decoded;
      } else if (typeof value === 'string' && value.length >= tailLength && value.length > tail.length) {
        if (tailKey !== null) rest[tailKey] = tail;
        tailKey = key;
        tail = value;
      } else {
        rest[key] = value;
      }
    }
    if (bytesKey !== null) {
      // One tail per call: the bytes take it, a long text goes back into the JSON.
      if (tailKey !== null) rest[tailKey] = tail;
      const head = encoder.encode(stringify({ ...envelope, args: rest, bytes: bytesKey }));
      const body = new Bytes(head.length + 1 + bytes.length);
      body.set(head);
      body.set(bytes, head.length + 1);
      return body;
    }
    if (tailKey === null) return stringify({ ...envelope, args: rest });
    return `${stringify({ ...envelope, args: rest, tail: tailKey })}\0${tail}`;
  }

  function post(command, envelope) {
    return nativeFetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      mode: 'cors',
      credentials: 'omit',
      cache: 'no-store',
      body: encode(command, envelope),
    });
  }

  // Calls whose bodies together pass this many characters wait, in the order
  // they were made, until earlier ones are answered: a page that starts many
  // large calls at once then holds their encoded bodies a few at a time. A call
  // goes out alone when nothing else is on its way, however large it is.
  const charactersInFlight = 64 * 1024 * 1024;
  let inFlight = 0;
  const held = [];

  function sizeOf(args) {
    let size = 0;
    try {
      if (args !== null && typeof args === 'object')
        for (const key of keysOf(args)) if (typeof args[key] === 'string') size += args[key].length;
    } catch (_) {
      // Arguments that cannot be looked at fail when they are encoded, with the call's own text.
    }
    return size;
  }

  function sendHeld() {
    while (held.length > 0 && (inFlight === 0 || inFlight + held[0].size <= charactersInFlight)) {
      const { size, send, resolve, reject } = held.shift();
      inFlight += size;
      let sent;
      try {
        sent = send();
      } catch (error) {
        sent = Promise.reject(error);
      }
      sent.then(resolve, reject).finally(() => {
        inFlight -= size;
        sendHeld();
      });
    }
  }

  function paced(size, send) {
    return new Promise((resolve, reject) => {
      held.push({ size, send, resolve, reject });
      sendHeld();
    });
  }

  // Resolves once the stream has delivered its first `lines` lines, so that
  // an event emitted by a call reaches its listeners before the call settles.
  function caughtUp(lines) {
    const current = stream;
    if (!current || current.closed || current.lines >= lines) return Promise.resolve();
    return new Promise((resolve) => current.waiters.push({ lines, resolve }));
  }

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const envelope = { args: args === undefined ? {} : args };
      if (stream && stream.id) envelope.stream = stream.id;
      paced(sizeOf(envelope.args), () => post(String(command), envelope))
        .then((reply) => reply.json())
        .then(
          (reply) =>
            caughtUp(reply.stream_lines || 0).then(() => {
              if (reply.ok) resolve(reply.value);
              else reject(reply.error);
            }),
          (error) => reject(`call of ${command} failed: ${error && error.message ? error.message : error}`),
        );
    });
  }

  function report(error) {
    later(() => {
      throw error;
    });
  }

  function deliver(current, message) {
    for (const remote of message.listeners || []) {
      const local = current.byRemote.get(remote);
      const record = local === undefined ? undefined : listeners.get(local);
      if (!record) {
        // The listener's own reply has not settled yet; keep the event for it.
        if (!current.early.has(remote)) current.early.set(remote, []);
        current.early.get(remote).push(message);
        continue;
      }
      try {
        record.handler({ event: message.event, id: local, payload: message.payload });
      } catch (error) {
        report(error);
      }
    }
  }

  function closeStream(current) {
    if (current.closed) return;
    current.closed = true;
    for (const waiter of current.waiters.splice(0)) waiter.resolve();
    if (stream === current) stream = null;
  }

  // After a stream has ended, its listeners move to a new one; a stream that
  // keeps ending at once is retried less and less often.
  function reopenLater() {
    if (stream || listeners.size === 0) return;
    const delay = reopenDelay;
    reopenDelay = Math.min(reopenDelay * 2, longestReopenDelay);
    later(() => {
      if (stream || listeners.size === 0) return;
      openStream().then(
        (current) => {
          for (const [local, record] of listeners) {
            record.remote = null;
            subscribe(current, local).catch(() => {});
          }
        },
        () => {},
      );
    }, delay);
  }

  // One line of `current`: its id first, then events.
  function take(current, message, ready) {
    current.lines += 1;
    if (current.id === null) {
      current.id = message.stream;
      ready(current);
    } else {
      reopenDelay = firstReopenDelay;
      deliver(current, message);
    }
  }

  // Calls waiting for lines the stream has now delivered settle.
  function wake(current) {
    current.waiters = current.waiters.filter((waiter) => {
      if (waiter.lines > current.lines) return true;
      waiter.resolve();
      return false;
    });
  }

  function failure(error) {
    return `event stream failed: ${error && error.message ? error.message : error}`;
  }

  function ender(current, failed) {
    return (reason) => {
      closeStream(current);
      failed(reason);
      reopenLater();
    };
  }

  function readLines(current, response, ready, failed) {
    const reader = response.body.getReader();
    const decoder = new Decoder();
    let buffer = '';
    const end = ender(current, failed);
    const pump = () =>
      reader.read().then(
        ({ done, value }) => {
          try {
            if (done) {
              end('event stream closed');
              return;
            }
            buffer += decoder.decode(value, { stream: true });
            let newline;
            while ((newline = buffer.indexOf('\n')) >= 0) {
              const message = parse(buffer.slice(0, newline));
              buffer = buffer.slice(newline + 1);
              take(current, message, ready);
            }
            wake(current);
          } catch (error) {
            // A line we cannot read: this stream is no use any more, and no call may wait on it.
            reader.cancel().catch(() => {});
            end(failure(error));
            return;
          }
          pump();
        },
        (error) => end(String(error)),
      );
    pump();
  }

  // The whole lines of an answer; each ends in a newline.
  function linesOf(text) {
    const lines = text.split('\n');
    if (lines.pop() !== '') throw new Error('a line without its end');
    return lines;
  }

  // Takes one answer to event.next: a header {"last": n, "closed": bool}, then
  // the lines numbered up to n. Lines this page has already taken are skipped;
  // a batch that starts past the next line means lines were lost. True when
  // the shell closed the stream.
  function takeBatch(current, text, ready) {
    const lines = linesOf(text);
    const header = parse(lines.shift());
    const last = header === null || typeof header !== 'object' ? undefined : header.last;
    if (!isWholeNumber(last) || last < lines.length) throw new Error('a poll answer without its numbers');
    const first = last - lines.length + 1;
    if (lines.length > 0 && first > current.lines + 1) {
      throw new Error(`lines ${current.lines + 1} to ${first - 1} were lost`);
    }
    for (const line of lines.slice(Math.max(current.lines + 1 - first, 0))) take(current, parse(line), ready);
    wake(current);
    return header.closed === true;
  }

  // The polled form of readLines: `response` answered event.stream whole, with
  // the stream's id line; each poll acknowledges the lines taken so far. An
  // answer that fails or cannot be read ends the stream as a broken streamed
  // response would, and its listeners move to a new one.
  function pollLines(current, response, ready, failed) {
    const end = ender(current, failed);
    let quietDelay = firstReopenDelay;
    const poll = () => {
      if (current.closed) return;
      const sent = now();
      const taken = current.lines;
      post('event.next', { args: { stream: current.id, after: taken } })
        .then((answer) => {
          const type = answer.headers.get('content-type') || '';
          if (!type.startsWith('application/x-ndjson')) {
            return answer.json().then(
              (reply) => end(failure(reply && reply.error ? reply.error : 'poll refused')),
              () => end(failure('poll refused')),
            );
          }
          return answer.text().then((text) => {
            if (current.closed) return;
            if (takeBatch(current, text, ready)) {
              end('event stream closed');
            } else if (current.lines === taken && now() - sent < quickEmptyAnswer) {
              later(poll, quietDelay);
              quietDelay = Math.min(quietDelay * 2, longestReopenDelay);
            } else {
              quietDelay = firstReopenDelay;
              poll();
            }
          });
        })
        .catch((error) => {
          if (!current.closed) end(failure(error));
        });
    };
    response.text().then(
      (text) => {
        try {
          for (const line of linesOf(text)) take(current, parse(line), ready);
          wake(current);
        } catch (error) {
          end(failure(error));
          return;
        }
        if (current.id === null) end('event stream closed');
        else poll();
      },
      (error) => end(failure(error)),
    );
  }

  function openStream() {
    if (stream) return stream.ready;
    const current = {
      id: null,
      lines: 0,
      waiters: [],
      byRemote: new Map(),
      early: new Map(),
      closed: false,
    };
    stream = current;
    current.ready = new Promise((ready, failed) => {
      post('event.stream', { args: { frame: frameName } }).then(
        (response) => {
          const type = response.headers.get('content-type') || '';
          if (type.startsWith('application/x-ndjson')) {
            (polledStreams ? pollLines : readLines)(current, response, ready, failed);
            return;
          }
          // A refusal comes back as an ordinary reply.
          closeStream(current);
          response.json().then(
            (reply) => failed(reply.error),
            () => failed('event stream refused'),
          );
        },
        (error) => {
          closeStream(current);
          failed(failure(error));
        },
      );
    });
    return current.ready;
  }

  // Subscribes our listener `local` on `current`; what arrived for it before the reply is delivered then.
  function subscribe(current, local) {
    const record = listeners.get(local);
    return invoke('event.listen', { event: record.event, stream: current.id }).then((remote) => {
      const early = current.early.get(remote) || [];
      current.early.delete(remote);
      if (!listeners.has(local)) {
        // Taken back while the reply was on its way.
        if (!current.closed) invoke('event.unlisten', { id: remote }).catch(() => {});
        return;
      }
      if (current.closed) return;
      record.remote = remote;
      current.byRemote.set(remote, local);
      for (const message of early) deliver(current, { ...message, listeners: [remote] });
    });
  }

  function unlisten(id) {
    const record = listeners.get(id);
    listeners.delete(id);
    if (!record || record.remote === null || !stream || stream.closed) return Promise.resolve();
    stream.byRemote.delete(record.remote);
    return invoke('event.unlisten', { id: record.remote });
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    const current = await openStream();
    const local = nextListener++;
    listeners.set(local, { event, handler, remote: null });
    try {
      await subscribe(current, local);
    } catch (error) {
      listeners.delete(local);
      throw error;
    }
    return () => unlisten(local);
  }

  const api = Object.freeze({
    invoke,
    event: Object.freeze({
      listen,
      unlisten,
      emit: (event, payload) => invoke('event.emit', { event, payload }),
    }),
    app: Object.freeze({
      getName: () => invoke('app.name'),
      getVersion: () => invoke('app.version'),
      getIdentifier: () => invoke('app.identifier'),
      getShellVersion: () => invoke('app.shell_version'),
    }),
  });

  Object.defineProperty(window, globalName, { value: api, enumerable: true, configurable: false, writable: false });
})();
