// The live console's rows of the table: the idle cost of each pattern and of
// all together, and the heavy tool's opening with where its time went.
const labels = {
  spinners: 'spinners (CSS animations) alone',
  socket: 'one WebSocket, 5 channels, a message each a second, alone',
  terminal: 'a terminal redrawn every 3 s alone',
  frames: '6 same-origin tool frames, still, alone',
};

const setLabel = (set) => labels[set] || `all together (${set.split(',').join(', ')})`;

// Where the heavy tool's time goes, in the order it is spent.
const heavyParts = [
  ['frameStartMs', 'the request to the frame\'s navigation start'],
  ['documentMs', 'its document fetched'],
  ['beforeFirstScriptMs', 'the document\'s arrival to its first own script (scripts run into every frame among it)'],
  ['bundleFetchMs', 'the bundle fetched'],
  ['compileMs', 'the bundle\'s arrival to its first statement (compilation)'],
  ['defineMs', 'the bundle\'s modules defined'],
  ['runModulesMs', 'every module run'],
  ['buildMs', 'its page built'],
  ['paintMs', 'two frames painted'],
];

export function consoleRows(runs) {
  const of = (list, pick) => list.map(pick);
  const rows = [];
  for (const [set, idle] of Object.entries(runs.idle)) {
    rows.push({ measure: `idle CPU over ${runs.idleSeconds} s, live console 1920x1080: ${setLabel(set)}, ms of CPU per s`,
      ours: of(idle.shell, (run) => run.cpuMsPerS), reference: 'Chromium app', theirs: of(idle.chromium, (run) => run.cpuMsPerS),
      goal: { atMost: 0.5 } });
  }
  const all = Object.values(runs.idle).at(-1);
  rows.push({ measure: 'context switches (wake-ups) per s, live console, all patterns', ours: of(all.shell, (run) => run.switchesPerS),
    reference: 'Chromium app', theirs: of(all.chromium, (run) => run.switchesPerS) });
  // The first opening after a start may fetch the bundle; the rest find it cached.
  const heavy = runs.heavy;
  rows.push({ measure: 'heavy tool opened in a new frame of the live console (bundle of modules, cached), request to painted, ms',
    ours: of(heavy.shell, (f) => f.totalMs), reference: 'Chromium app', theirs: of(heavy.chromium, (f) => f.totalMs),
    goal: { atMost: 1.0 } });
  for (const [key, label] of heavyParts) {
    rows.push({ measure: `heavy tool: ${label}, ms`, ours: of(heavy.shell, (f) => f[key]), reference: 'Chromium app',
      theirs: of(heavy.chromium, (f) => f[key]) });
  }
  return rows;
}

export function consoleNotes(runs) {
  const modules = runs.heavy.shell[0]?.modules;
  return [`Live console: windows of ${runs.sizes.join(', ')} on a 1920x1080 screen; the heavy tool's bundle: 1.6 MiB, ${modules} modules.`];
}
