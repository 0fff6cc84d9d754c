// The live console's rounds, on an X screen of 1920x1080 where every window
// gets the whole screen: the idle cost of each live pattern alone and of all
// together, shell against Chromium, and the opening of a heavy tool in a new
// frame. Warm starts over the link; contenders take turns within each round.
import { setTimeout as sleep } from 'node:timers/promises';
import { launch } from './processes.mjs';
import { settleMs, usable } from './panel_run.mjs';
import { readUsage, usageBetween } from './tree_usage.mjs';
import { fillScreen } from './screen_fill.mjs';
import { consolePatterns } from '../panel/live_console.mjs';

export const consoleScreen = { width: 1920, height: 1080 };
const names = ['shell', 'chromium'];
// Each pattern alone, then all of them.
export const consoleSets = [...consolePatterns.map((pattern) => [pattern]), consolePatterns].map((set) => set.join(','));

// Starts a contender on the panel, gives its window the screen and sends it to
// the console with `set`; `work` runs once the console is usable.
async function onConsole(server, spec, set, display, work) {
  server.send('reset');
  const program = launch(spec.command, spec.args, { env: spec.env });
  try {
    const first = usable(server, program, spec.name);
    await first;
    const sizes = await fillScreen(display, consoleScreen);
    const loaded = usable(server, program, spec.name);
    server.send(`next console:${set}`);
    const mark = await loaded;
    return { sizes, consoleMs: mark.pageMs, ...(await work(program)) };
  } finally {
    await program.stop();
  }
}

async function idleRun(server, spec, set, display, idleMs) {
  return onConsole(server, spec, set, display, async (program) => {
    await sleep(settleMs);
    const before = readUsage(program.processes());
    await sleep(idleMs);
    return usageBetween(before, readUsage(program.processes()));
  });
}

// Opens the heavy tool `openings` times, reloading the console in between; the
// first opening may fetch the bundle, the others find it in the cache.
async function heavyRun(server, spec, display, openings) {
  return onConsole(server, spec, consolePatterns.join(','), display, async (program) => {
    const figures = [];
    for (let count = 1; count <= openings; count += 1) {
      const opened = usable(server, program, spec.name);
      server.send('next heavy');
      figures.push((await opened).detail);
      const reloaded = usable(server, program, spec.name);
      // The console reloads, so that each opening starts from a fresh console.
      server.send('next heavy');
      await reloaded;
    }
    server.send('next stay');
    return { openings: figures };
  });
}

export async function consoleRounds({ start, network, scale, display, note }) {
  const runs = {
    idleSeconds: scale.consoleIdleMs / 1000,
    idle: Object.fromEntries(consoleSets.map((set) => [set, { shell: [], chromium: [] }])),
    heavy: { shell: [], chromium: [] },
    sizes: new Set(),
  };
  const server = network.use('link');
  const homes = {};
  for (const name of names) {
    homes[name] = start.panelHome(`console-${name}`);
    // One run to fill the cache, as the day before would have.
    await heavyRun(server, start.panel[name](homes[name]), display, 1);
  }
  for (let round = 1; round <= scale.consoleRounds; round += 1) {
    for (const set of consoleSets) {
      for (const name of names) {
        const run = await idleRun(server, start.panel[name](homes[name]), set, display, scale.consoleIdleMs);
        runs.idle[set][name].push(run);
        for (const size of run.sizes) runs.sizes.add(size);
        note(`console round ${round}/${scale.consoleRounds}, ${set}: ${name} ${run.cpuMsPerS.toFixed(1)} ms CPU/s, `
          + `${run.switchesPerS.toFixed(0)} switches/s`);
      }
    }
    for (const name of names) {
      const run = await heavyRun(server, start.panel[name](homes[name]), display, scale.heavyOpenings);
      runs.heavy[name].push(...run.openings);
      note(`console round ${round}/${scale.consoleRounds}, heavy tool: ${name} `
        + `${run.openings.map((figures) => figures.totalMs.toFixed(0)).join('/')} ms`);
    }
  }
  runs.sizes = [...runs.sizes];
  return runs;
}
