// Runs what the bench driver asks for and posts the figures back. The same
// script drives the shell (through window.kelvaShell) and the floor (raw
// fetches to its custom scheme); in Chromium it only reports its load.
(() => {
  'use strict';
  const driver = window.benchDriver;
  const rawEndpoint = 'bench-raw://localhost/';
  const shell = window.kelvaShell;

  async function tell(path, body) {
    const reply = await fetch(driver + path, { method: 'POST', body: JSON.stringify(body || {}) });
    if (!reply.ok) throw new Error(`driver refused ${path}: ${reply.status}`);
    return reply.json();
  }

  function show(id, text) {
    document.getElementById(id).textContent = text;
  }

  // Longest gap between animation frames while the scenario runs; each frame
  // changes the page, as a progress display would.
  // A scenario that gets no frame at all has one gap: all of it.
  function watchFrames() {
    let last = performance.now();
    let longest = 0;
    let frames = 0;
    let running = true;
    const step = (now) => {
      if (!running) return;
      longest = Math.max(longest, now - last);
      last = now;
      frames += 1;
      show('frames', String(frames));
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
    return () => {
      running = false;
      longest = Math.max(longest, performance.now() - last);
      return { longestFrameGapMs: longest, frames };
    };
  }

  // The driver reads the main loop's longest gap at each mark.
  async function watched(name, body) {
    await tell('/mark', { name: `${name}:start` });
    const stopFrames = watchFrames();
    const figures = await body();
    const frames = stopFrames();
    await tell('/mark', { name: `${name}:end` });
    return { ...figures, ...frames };
  }

  function rawPost(path, body) {
    return fetch(rawEndpoint + path, { method: 'POST', mode: 'cors', credentials: 'omit', cache: 'no-store', body })
      .then((reply) => reply.text());
  }

  // performance.now() is clamped to 1 ms here: only the whole run is timed.
  async function timeCalls({ count, warmUp }) {
    const call = shell ? () => shell.invoke('app.version') : () => rawPost('echo', '{}');
    const first = await call();
    if (typeof first !== 'string' || first.length === 0) throw new Error(`unexpected reply ${JSON.stringify(first)}`);
    for (let i = 0; i < warmUp; i += 1) await call();
    const started = performance.now();
    for (let i = 0; i < count; i += 1) await call();
    return { perCallMs: (performance.now() - started) / count };
  }

  function randomPiece(size) {
    const bytes = new Uint8Array(size);
    for (let offset = 0; offset < size; offset += 65536) {
      crypto.getRandomValues(bytes.subarray(offset, Math.min(size, offset + 65536)));
    }
    return bytes;
  }

  function base64(bytes) {
    let binary = '';
    for (let offset = 0; offset < bytes.length; offset += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(offset, offset + 0x8000));
    }
    return btoa(binary);
  }

  // A few distinct pieces, sent in turn: the encoding is the page's own work
  // and stays outside the timed part.
  function pieces({ totalBytes, pieceBytes }) {
    const count = totalBytes / pieceBytes;
    if (!Number.isInteger(count) || count < 1) throw new Error('totalBytes must be a multiple of pieceBytes');
    const distinct = Array.from({ length: Math.min(4, count) }, () => randomPiece(pieceBytes));
    return { count, distinct };
  }

  async function handOff(plan) {
    const { count, distinct } = pieces(plan);
    const encoded = distinct.map(base64);
    let events = 0;
    let lastEvent = null;
    const unlisten = await shell.event.listen('kelva://update-progress', (event) => {
      events += 1;
      lastEvent = event.payload;
      show('progress', `${event.payload.percent}%`);
    });
    const figures = await watched(plan.name, async () => {
      const started = performance.now();
      await shell.invoke('kelva_update_begin', { filename: plan.filename, total: plan.totalBytes });
      let received = 0;
      for (let i = 0; i < count; i += 1) {
        received = await shell.invoke('kelva_update_chunk', { data: encoded[i % encoded.length] });
      }
      // Every check runs; with no xdg-open on PATH the start itself fails, and the shell stays.
      let installOutcome;
      try {
        installOutcome = { started: await shell.invoke('kelva_update_install') };
      } catch (error) {
        installOutcome = { error: String(error) };
      }
      const seconds = (performance.now() - started) / 1000;
      return { seconds, received, installOutcome };
    });
    await unlisten();
    return { ...figures, events, lastEvent };
  }

  async function rawUpload(plan) {
    const { count, distinct } = pieces(plan);
    return watched(plan.name, async () => {
      const started = performance.now();
      await rawPost('truncate', '');
      let size = '0';
      for (let i = 0; i < count; i += 1) size = await rawPost('append', distinct[i % distinct.length]);
      const seconds = (performance.now() - started) / 1000;
      return { seconds, received: Number(size) };
    });
  }

  async function speak({ name, count }) {
    return watched(name, async () => {
      const started = performance.now();
      for (let i = 0; i < count; i += 1) await shell.invoke('tts_speak', { text: `Bench sentence number ${i}.` });
      return { seconds: (performance.now() - started) / 1000 };
    });
  }

  const scenarios = {
    calls: timeCalls,
    upload: (plan) => (shell ? handOff(plan) : rawUpload(plan)),
    speech: speak,
  };

  async function runPlan() {
    await tell('/loaded');
    const plan = await (await fetch(`${driver}/plan`)).json();
    for (const scenario of plan.scenarios) {
      show('scenario', scenario.name);
      let outcome;
      try {
        outcome = await scenarios[scenario.kind](scenario);
      } catch (error) {
        outcome = { error: String(error && error.message ? error.message : error) };
      }
      await tell('/result', { name: scenario.name, ...outcome });
    }
    show('scenario', 'idle');
    await tell('/done');
  }

  window.addEventListener('load', () => {
    runPlan().catch((error) => console.error('bench page:', error));
  });
})();
