// One run of one contender: start it, time its start-up, read its memory 2 s
// after the load, let its page run the plan, collect the figures, stop it.
import { setTimeout as sleep } from 'node:timers/promises';
import { monotonicUs } from './clock.mjs';
import { PageSession } from './bench_server.mjs';
import { launch } from './processes.mjs';
import { foreignEngineProcesses, treeMemory } from './process_tree.mjs';

const loadTimeoutMs = 60000;
const markTimeoutMs = 10000;
const settleAfterLoadMs = 2000;
const quietWaitMs = 30000;

function within(promise, timeoutMs, what, program) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: nothing within ${timeoutMs} ms; stderr:\n${program.stderr}`)), timeoutMs);
    program.exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${what}: the program ended (code ${code}, signal ${signal}); stderr:\n${program.stderr}`));
    });
    promise.then((value) => {
      clearTimeout(timer);
      resolve(value);
    }, reject);
  });
}

// PSS depends on who else maps the same libraries: wait until no other
// web-engine process runs on the machine.
async function quietMemory(program) {
  const deadline = Date.now() + quietWaitMs;
  let foreign = foreignEngineProcesses(program.processes());
  while (foreign.length > 0 && Date.now() < deadline) {
    await sleep(250);
    foreign = foreignEngineProcesses(program.processes());
  }
  return { ...treeMemory(program.processes()), foreignEngineProcesses: foreign.length };
}

export async function runContender(server, spec, plan, { readMemory, timeoutMs }) {
  let program = null;
  const loopGapsMs = {};
  const session = new PageSession(plan, async (name) => {
    if (!spec.stamps) return;
    const report = program.nextLine(/^bench loop-gap-us (\d+)$/, markTimeoutMs, `loop-gap report at ${name}`);
    program.signal('SIGUSR1');
    loopGapsMs[name] = Number((await report)[1]) / 1000;
  });
  server.attend(session);
  try {
    const startedUs = monotonicUs();
    program = launch(spec.command, spec.args, { env: spec.env });
    const stamp = spec.stamps
      ? program.nextLine(/^bench load-finished-us (\d+)$/, loadTimeoutMs, 'load-finished stamp')
      : Promise.resolve(null);
    const reportedUs = await within(session.loaded.promise, loadTimeoutMs, `${spec.name}: load report`, program);
    const stampMatch = await stamp;
    const figures = {
      startupReportMs: (reportedUs - startedUs) / 1000,
      startupStampMs: stampMatch ? (Number(stampMatch[1]) - startedUs) / 1000 : null,
    };
    if (readMemory) {
      await sleep(Math.max(0, settleAfterLoadMs - (monotonicUs() - reportedUs) / 1000));
      figures.memory = await quietMemory(program);
    }
    session.releasePlan();
    await within(session.done.promise, timeoutMs, `${spec.name}: plan`, program);
    return { ...figures, results: Object.fromEntries(session.results), loopGapsMs };
  } finally {
    server.attend(null);
    if (program) await program.stop();
  }
}
