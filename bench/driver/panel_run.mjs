// One run of one contender against the panel: spawn it, wait for the page's
// "usable" mark at the server, then, as asked, stay a while so the engine may
// write its cache (a warm start reads what it wrote), measure the idle cost,
// or reload the panel many times and read the memory before and after.
import { setTimeout as sleep } from 'node:timers/promises';
import { monotonicUs } from './clock.mjs';
import { launch } from './processes.mjs';
import { foreignEngineProcesses, treeMemory } from './process_tree.mjs';
import { readUsage, usageBetween } from './tree_usage.mjs';

const usableTimeoutMs = 90000;
export const settleMs = 2000;

// Resolves when the page reports "usable", rejects when the program ends first.
export function usable(server, program, name) {
  return Promise.race([
    server.next('usable', usableTimeoutMs).catch((error) => {
      throw new Error(`${name}: ${error.message}; stderr:\n${program.stderr}`);
    }),
    program.exited.then(({ code, signal }) => {
      throw new Error(`${name} ended (code ${code}, signal ${signal}) before "usable"; stderr:\n${program.stderr}`);
    }),
  ]);
}

async function memory(program) {
  const pids = program.processes();
  return { ...treeMemory(pids), foreignEngineProcesses: foreignEngineProcesses(pids).length };
}

// options: lingerMs after a plain start; idleMs with action 'stay' or 'timer';
// reloads: how many reloads after the first load.
export async function panelRun(server, spec, { lingerMs = 0, idleMs = 0, action = 'stay', reloads = 0 } = {}) {
  server.send('reset');
  const startedUs = monotonicUs();
  const program = launch(spec.command, spec.args, { env: spec.env });
  try {
    const mark = await usable(server, program, spec.name);
    const figures = {
      startMs: (mark.receivedUs - startedUs) / 1000,
      pageMs: mark.pageMs,
      requests: mark.requests,
      notModified: mark.notModified,
      bytes: mark.bytes,
      protocol: mark.protocol,
    };
    if (reloads > 0) {
      await sleep(settleMs);
      figures.firstMemory = await memory(program);
      for (let count = 1; count <= reloads; count += 1) {
        const next = usable(server, program, spec.name);
        server.send('next reload');
        await next;
      }
      server.send('next stay');
      await sleep(settleMs);
      figures.lastMemory = await memory(program);
      return figures;
    }
    const before = readUsage(program.processes());
    server.send(`next ${action}`);
    if (idleMs > 0) {
      await sleep(idleMs);
      Object.assign(figures, usageBetween(before, readUsage(program.processes())));
    } else {
      await sleep(lingerMs);
    }
    return figures;
  } finally {
    await program.stop();
  }
}
