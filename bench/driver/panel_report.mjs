// The panel's rows of the table, and the lines under it that say what the
// panel and the link were in this run.
const kib = 1024;

export function panelRows(runs, reloads) {
  const of = (list, pick) => list.map(pick);
  const startMs = (list) => of(list, (run) => run.startMs);
  const rows = [];
  const startRows = (where, set, goals = {}) => {
    for (const kind of ['warm', 'cold']) {
      const measure = `${kind} start to "usable", real-weight panel ${where}, ms`;
      rows.push(
        { measure, ours: startMs(set.shell[kind]), reference: 'floor', theirs: startMs(set.floor[kind]) },
        { measure, ours: startMs(set.shell[kind]), reference: 'Chromium app', theirs: startMs(set.chromium[kind]),
          goal: goals[kind] && { atMost: goals[kind] } },
      );
    }
  };
  startRows('over the 40 ms link', runs.start.link, { warm: 0.9, cold: 1.0 });
  // Where a start's time goes: before the page's navigation starts (processes,
  // libraries, the view), and the page's own time from there.
  const beforeNavigation = (run) => run.startMs - run.pageMs;
  for (const kind of ['warm', 'cold']) {
    rows.push(
      { measure: `${kind} start over the link, spawn to the page's navigation start, ms`,
        ours: of(runs.start.link.shell[kind], beforeNavigation), reference: 'Chromium app',
        theirs: of(runs.start.link.chromium[kind], beforeNavigation) },
      { measure: `${kind} start over the link, the page's own time from navigation to "usable", ms`,
        ours: of(runs.start.link.shell[kind], (run) => run.pageMs), reference: 'Chromium app',
        theirs: of(runs.start.link.chromium[kind], (run) => run.pageMs) },
    );
  }
  startRows(`over the link on 2 cores (${runs.cpus})`, runs.start.twoCores, { warm: 1.0, cold: 1.0 });
  startRows('on loopback', runs.start.loopback);
  for (const [action, label] of [['stay', 'still panel'], ['timer', 'panel with a 1 s timer']]) {
    const idle = runs.idle[action];
    rows.push(
      { measure: `idle CPU over ${runs.idleSeconds} s after "usable", ${label}, ms of CPU per s`,
        ours: of(idle.shell, (run) => run.cpuMsPerS), reference: 'Chromium app', theirs: of(idle.chromium, (run) => run.cpuMsPerS),
        goal: { atMost: 0.5 } },
      { measure: `context switches (wake-ups) per s, ${label}`, ours: of(idle.shell, (run) => run.switchesPerS),
        reference: 'Chromium app', theirs: of(idle.chromium, (run) => run.switchesPerS) },
    );
  }
  for (const name of ['shell', 'floor']) {
    const list = runs.reloads[name];
    rows.push({ measure: `${name === 'shell' ? '' : 'floor: '}PSS after ${reloads} reloads of the panel (loopback), MiB`,
      ours: of(list, (run) => run.lastMemory.pss / kib), reference: `${name}, after the first load`,
      theirs: of(list, (run) => run.firstMemory.pss / kib), goal: name === 'shell' ? { atMost: 1.1 } : undefined });
  }
  return rows;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

// What a warm load fetched, per contender: requests, of those answered 304, and the protocol.
export function panelNotes(runs, sizes, measured) {
  const fetched = ['shell', 'floor', 'chromium'].map((name) => {
    const { cold, warm } = runs.start.link[name];
    const protocols = [...new Set([...cold, ...warm].map((run) => run.protocol))].join('/');
    return `${name} ${median(cold.map((run) => run.requests))} cold, ${median(warm.map((run) => run.requests))} warm `
      + `(${median(warm.map((run) => run.notModified))} answered 304; HTTP ${protocols})`;
  });
  return [
    `Panel: ${(sizes.script / kib / kib).toFixed(2)} MiB of script in 5 bundles, ${(sizes.styles / kib).toFixed(0)} KiB of styles, `
      + `a web font, ${sizes.requests} requests, ${(sizes.wire / kib).toFixed(0)} KiB on the wire when fetched cold.`,
    `Link: round trip of a TCP handshake ${measured.link.toFixed(1)} ms (loopback ${measured.loopback.toFixed(2)} ms), 20 Mbit/s each way.`,
    `Requests that reached the server (median): ${fetched.join('; ')}.`,
  ];
}
