// Page side of the shell's call channel, run in every frame before the
// document's own scripts. Every call is a POST to kelva-ipc://localhost/<command>;
// the shell judges it by the frame's origin as the engine reports it, so
// nothing here is a security boundary.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'kelvaShell')) return;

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
  const fromBase64 = typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64.bind(Uint8Array) : null;
  const encoder = new TextEncoder();
  const endpoint = 'kelva-ipc://localhost/';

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

  // This frame's event stream: one streamed response, one JSON line per event.
  let stream = null;

  // A string argument this long travels after the JSON, behind a NUL, as raw
  // text: neither side then escapes or scans it as JSON.
  const tailLength = 64 * 1024;

  // {command: {argument: true}}: arguments the application reads as Base64
  // with tab, line feed, carriage return and space skipped. Filled in by the
  // shell when it installs this script.
  const base64Arguments = /*BASE64_ARGUMENTS*/ {};

  // The bytes of a long Base64 argument, decoded here by the engine (several
  // times faster than carrying the text), but only where that gives exactly
  // what the application's own decoder would: the engine's decoder refuses
  // everything the application's would cut short or refuse, and it skips form
  // feeds, which the application's refuses. Anything else travels as text.
  function decodedHere(command, key, value) {
    if (!fromBase64 || typeof value !== 'string' || value.length < tailLength) return null;
    if (!hasOwn(base64Arguments, command) || !hasOwn(base64Arguments[command], key)) return null;
    if (value.indexOf('\f') !== -1) return null;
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

  // Resolves once the stream has delivered its first `lines` lines, so that
  // an event emitted by a call reaches its listeners before the call settles.
  function caughtUp(lines) {
    const current = stream;
    if (!current || current.closed || current.lines >= lines) return Promise.resolve();
    return new Promise((resolve) => current.waiters.push({ lines, resolve }));
  }

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let response;
      try {
        const envelope = { args: args === undefined ? {} : args };
        if (stream && stream.id) envelope.stream = stream.id;
        response = post(String(command), envelope);
      } catch (error) {
        reject(`call of ${command} failed: ${error && error.message ? error.message : error}`);
        return;
      }
      response
        .then((reply) => reply.json())
        .then(
          (reply) =>
            caughtUp(reply.n || 0).then(() => {
              if (reply.ok) resolve(reply.value);
              else reject(reply.error);
            }),
          (error) => reject(`call of ${command} failed: ${error && error.message ? error.message : error}`),
        );
    });
  }

  function report(error) {
    setTimeout(() => {
      throw error;
    });
  }

  function deliver(current, message) {
    for (const id of message.listeners || []) {
      const handler = current.handlers.get(id);
      const event = { event: message.event, id, payload: message.payload };
      if (!handler) {
        // The listener's own reply has not settled yet; keep the event for it.
        if (!current.early.has(id)) current.early.set(id, []);
        current.early.get(id).push(event);
        continue;
      }
      try {
        handler(event);
      } catch (error) {
        report(error);
      }
    }
  }

  function closeStream(current) {
    current.closed = true;
    for (const waiter of current.waiters.splice(0)) waiter.resolve();
    if (stream === current) stream = null;
  }

  function readLines(current, response, ready, failed) {
    const reader = response.body.getReader();
    const decoder = new Decoder();
    let buffer = '';
    const pump = () =>
      reader.read().then(({ done, value }) => {
        if (done) {
          closeStream(current);
          failed('event stream closed');
          return;
        }
        buffer += decoder.decode(value, { stream: true });
        let newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
          const message = parse(buffer.slice(0, newline));
          buffer = buffer.slice(newline + 1);
          current.lines += 1;
          if (current.id === null) {
            current.id = message.stream;
            ready(current);
          } else {
            deliver(current, message);
          }
        }
        current.waiters = current.waiters.filter((waiter) => {
          if (waiter.lines > current.lines) return true;
          waiter.resolve();
          return false;
        });
        pump();
      }, (error) => {
        closeStream(current);
        failed(String(error));
      });
    pump();
  }

  function openStream() {
    if (stream) return stream.ready;
    const current = { id: null, lines: 0, waiters: [], handlers: new Map(), early: new Map(), closed: false };
    stream = current;
    current.ready = new Promise((ready, failed) => {
      post('event.stream', { args: {} }).then((response) => {
        const type = response.headers.get('content-type') || '';
        if (type.startsWith('application/x-ndjson')) {
          readLines(current, response, ready, failed);
          return;
        }
        // A refusal comes back as an ordinary reply.
        closeStream(current);
        response.json().then((reply) => failed(reply.error), () => failed('event stream refused'));
      }, (error) => {
        closeStream(current);
        failed(`event stream failed: ${error && error.message ? error.message : error}`);
      });
    });
    return current.ready;
  }

  function unlisten(id) {
    if (stream) stream.handlers.delete(id);
    return invoke('event.unlisten', { id });
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    const current = await openStream();
    const id = await invoke('event.listen', { event, stream: current.id });
    current.handlers.set(id, handler);
    for (const early of current.early.get(id) || []) deliver(current, { event: early.event, listeners: [id], payload: early.payload });
    current.early.delete(id);
    return () => unlisten(id);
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

  Object.defineProperty(window, 'kelvaShell', { value: api, enumerable: true, configurable: false, writable: false });
})();
