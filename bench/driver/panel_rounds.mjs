// The panel's rounds: each round starts every contender cold and then warm,
// over the link and on loopback, and again over the link on two cores; then
// the idle runs (warm, over the link) and the reload runs (on loopback).
// Contenders take turns within each round.
import fs from 'node:fs';
import { pinned } from './contenders.mjs';
import { panelRun } from './panel_run.mjs';

const names = ['shell', 'floor', 'chromium'];
const lingerMs = 2000;

// The first two CPUs this process may run on.
export function twoCpus() {
  const list = /^Cpus_allowed_list:\s*(\S+)/m.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1];
  const cpus = list.split(',').flatMap((range) => {
    const [first, last = first] = range.split('-').map(Number);
    return Array.from({ length: last - first + 1 }, (_, index) => first + index);
  });
  if (cpus.length < 2) throw new Error(`two CPUs are needed, only ${list} may be used`);
  return cpus.slice(0, 2).join(',');
}

function perContender() {
  return Object.fromEntries(names.map((name) => [name, { cold: [], warm: [] }]));
}

export async function panelRounds({ start, network, scale, note }) {
  const cpus = twoCpus();
  const runs = {
    cpus,
    idleSeconds: scale.idleMs / 1000,
    start: { link: perContender(), loopback: perContender(), twoCores: perContender() },
    idle: { stay: { shell: [], chromium: [] }, timer: { shell: [], chromium: [] } },
    reloads: { shell: [], floor: [] },
  };
  const warmHomes = {};
  const coldThenWarm = async (server, into, name, wrap = (spec) => spec) => {
    const home = start.panelHome(name);
    into[name].cold.push(await panelRun(server, wrap(start.panel[name](home)), { lingerMs }));
    into[name].warm.push(await panelRun(server, wrap(start.panel[name](home)), { lingerMs }));
    return home;
  };

  for (let round = 1; round <= scale.panelRounds; round += 1) {
    let server = network.use('link');
    for (const name of names) warmHomes[name] = await coldThenWarm(server, runs.start.link, name);
    for (const name of names) await coldThenWarm(server, runs.start.twoCores, name, (spec) => pinned(spec, cpus));
    server = network.use('loopback');
    for (const name of names) await coldThenWarm(server, runs.start.loopback, name);
    const last = (name, kind) => runs.start.link[name][kind].at(-1).startMs.toFixed(0);
    note(`panel round ${round}/${scale.panelRounds}: usable over the link, cold/warm: shell ${last('shell', 'cold')}/`
      + `${last('shell', 'warm')} ms, floor ${last('floor', 'cold')}/${last('floor', 'warm')} ms, `
      + `Chromium ${last('chromium', 'cold')}/${last('chromium', 'warm')} ms`);
  }

  const server = network.use('link');
  for (let round = 1; round <= scale.idleRounds; round += 1) {
    for (const action of ['stay', 'timer']) {
      for (const name of ['shell', 'chromium']) {
        const run = await panelRun(server, start.panel[name](warmHomes[name]), { idleMs: scale.idleMs, action });
        runs.idle[action][name].push(run);
        note(`idle round ${round}/${scale.idleRounds}, ${action === 'stay' ? 'still' : '1 s timer'}: ${name} `
          + `${run.cpuMsPerS.toFixed(1)} ms CPU/s, ${run.switchesPerS.toFixed(0)} switches/s`);
      }
    }
  }

  const loopback = network.use('loopback');
  for (let round = 1; round <= scale.reloadRounds; round += 1) {
    for (const name of ['shell', 'floor']) {
      const run = await panelRun(loopback, start.panel[name](start.panelHome(name)), { reloads: scale.reloads });
      runs.reloads[name].push(run);
      note(`reload round ${round}/${scale.reloadRounds}: ${name} PSS ${(run.firstMemory.pss / 1024).toFixed(0)} MiB `
        + `after the first load, ${(run.lastMemory.pss / 1024).toFixed(0)} MiB after ${scale.reloads} reloads`);
    }
  }
  return runs;
}
