// The bench driver: rounds of shell, floor, Chromium app mode and dd, one
// contender at a time and interleaved, then the rounds with the real-weight
// panel, then the table. Started by bench/run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { startBenchServer } from './bench_server.mjs';
import { consoleRounds, consoleScreen } from './console_rounds.mjs';
import { consoleNotes, consoleRows } from './console_report.mjs';
import { contenders } from './contenders.mjs';
import { floorFigures, shellEmbeddedFigures } from './page_results.mjs';
import { startPanelNetwork } from './panel_network.mjs';
import { panelNotes, panelRows } from './panel_report.mjs';
import { panelRounds } from './panel_rounds.mjs';
import { generatePanel, panelSizes } from '../panel/generate.mjs';
import { pieceSizes, plans, scales } from './plans.mjs';
import { stopAll, timeToEnd } from './processes.mjs';
import { baseRows, table } from './report.mjs';
import { runContender } from './run_contender.mjs';
import { startXvfb } from './xvfb.mjs';

const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'page');
const mib = 1024 * 1024;
const planTimeoutMs = 300000;

const { values: options } = parseArgs({
  options: {
    quick: { type: 'boolean', default: false },
    rounds: { type: 'string' },
    'panel-only': { type: 'boolean', default: false },
    'console-only': { type: 'boolean', default: false },
    'console-rounds': { type: 'string' },
    shell: { type: 'string' },
    'shell-panel': { type: 'string' },
    'shell-embedded': { type: 'string' },
    floor: { type: 'string' },
    chromium: { type: 'string', default: 'chromium' },
    display: { type: 'string' },
    json: { type: 'string' },
  },
});
for (const required of ['shell', 'shell-embedded', 'shell-panel', 'floor']) {
  if (!options[required]) throw new Error(`--${required} <program> is needed`);
}
const scale = { ...(options.quick ? scales.quick : scales.full) };
if (options.rounds) {
  scale.rounds = Number(options.rounds);
  scale.panelRounds = scale.rounds;
}
if (options['console-rounds']) scale.consoleRounds = Number(options['console-rounds']);
if (!(scale.rounds >= 1)) throw new Error('--rounds needs a whole number from 1 up');

const [, port] = /127\.0\.0\.1:(\d+)/.exec(fs.readFileSync(path.join(pageDir, 'driver_address.js'), 'utf8'));
const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelva-bench-'));
const updateDir = path.join(workDir, 'tmp', 'kelva-update');
const toolDir = path.join(workDir, 'tools');
const speechLog = path.join(workDir, 'speech.log');

// The stand-in speech engine: every run, the cancel included, takes 200 ms.
function makeTools() {
  fs.mkdirSync(updateDir, { recursive: true, mode: 0o700 });
  fs.mkdirSync(toolDir);
  fs.writeFileSync(path.join(toolDir, 'spd-say'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${speechLog}'\nexec /bin/sleep 0.2\n`, { mode: 0o755 });
  fs.symlinkSync('/usr/bin/which', path.join(toolDir, 'which'));
}

async function ddRates() {
  const rates = {};
  for (const { key, bytes } of pieceSizes) {
    const seconds = await timeToEnd('dd', ['if=/dev/zero', `of=${path.join(updateDir, 'dd.bin')}`, `bs=${bytes}`,
      `count=${scale.uploadBytes / bytes}`, 'status=none']);
    rates[key] = scale.uploadBytes / mib / seconds;
  }
  return rates;
}

function speechRuns() {
  return fs.existsSync(speechLog) ? fs.readFileSync(speechLog, 'utf8').split('\n').filter(Boolean) : [];
}

function note(text) {
  process.stderr.write(`bench: ${text}\n`);
}

async function rounds(server, start) {
  const runs = { shell: [], shellUnsandboxed: [], floor: [], chromium: [], shellEmbedded: [], dd: [] };
  const floorPlan = plans.floor(scale);
  const shellPlan = plans.shellEmbedded(scale);
  for (let round = 1; round <= scale.rounds; round += 1) {
    const shell = await runContender(server, start.shell(), plans.idle(), { readMemory: true, timeoutMs: planTimeoutMs });
    runs.shell.push(shell);
    runs.shellUnsandboxed.push(await runContender(server, start.shellUnsandboxed(), plans.idle(), { readMemory: false, timeoutMs: planTimeoutMs }));
    const floorRun = await runContender(server, start.floor(), floorPlan, { readMemory: true, timeoutMs: planTimeoutMs });
    runs.floor.push({ ...floorRun, ...floorFigures(floorRun, floorPlan) });
    const chromium = await runContender(server, start.chromium(), plans.idle(), { readMemory: true, timeoutMs: planTimeoutMs });
    runs.chromium.push(chromium);
    const before = speechRuns().length;
    const embedded = await runContender(server, start.shellEmbedded(), shellPlan, { readMemory: false, timeoutMs: planTimeoutMs });
    const engineRuns = speechRuns().length - before;
    // Each speech cancels the one before it, then starts the engine: two runs.
    if (engineRuns < 2 * scale.speeches) throw new Error(`the speech engine ran ${engineRuns} times for ${scale.speeches} speeches`);
    runs.shellEmbedded.push(shellEmbeddedFigures(embedded, shellPlan));
    runs.dd.push(await ddRates());
    note(`round ${round}/${scale.rounds}: start-up shell ${shell.startupStampMs.toFixed(0)} ms, floor `
      + `${floorRun.startupStampMs.toFixed(0)} ms, Chromium ${chromium.startupReportMs.toFixed(0)} ms (load report)`);
  }
  return runs;
}

function contention(runs) {
  const sampled = [...runs.shell, ...runs.floor, ...runs.chromium];
  return sampled.filter((run) => run.memory.foreignEngineProcesses > 0).length;
}

async function main() {
  let network = null;
  makeTools();
  const xvfb = await startXvfb(options.display === undefined ? undefined : Number(options.display));
  const server = await startBenchServer({ port: Number(port), pageDir });
  let consoleXvfb = null;
  try {
    const setup = {
      builds: {
        shell: options.shell,
        shellEmbedded: options['shell-embedded'],
        shellPanel: options['shell-panel'],
        floor: options.floor,
        chromium: options.chromium,
      },
      pageUrl: `${server.origin}/index.html`,
      workDir,
      display: xvfb.display,
      updateDir,
      toolDir,
    };
    const start = contenders(setup);
    const onlyConsole = options['console-only'];
    const runs = options['panel-only'] || onlyConsole ? null : await rounds(server, start);
    network = await startPanelNetwork({ workDir });
    const panel = onlyConsole ? null : await panelRounds({ start, network, scale, note });
    consoleXvfb = await startXvfb(undefined, `${consoleScreen.width}x${consoleScreen.height}x24`);
    const live = await consoleRounds({ start: contenders({ ...setup, display: consoleXvfb.display }), network, scale,
      display: consoleXvfb.display, note });
    const { markdown, rows } = table([...(runs ? baseRows(runs) : []), ...(panel ? panelRows(panel, scale.reloads) : []),
      ...consoleRows(live)]);
    const contended = runs ? contention(runs) : 0;
    const date = new Date().toISOString().slice(0, 10);
    console.log(`Bench ${options.quick ? '(quick) ' : ''}${date}: ${os.cpus().length} cores, ${scale.rounds} round(s), `
      + `${scale.calls} calls, ${scale.uploadBytes / mib} MiB hand-offs, ${scale.speeches} speeches; panel: `
      + `${scale.panelRounds} round(s), ${scale.idleRounds} idle round(s) of ${scale.idleMs / 1000} s, `
      + `${scale.reloadRounds} reload round(s) of ${scale.reloads}; live console: ${scale.consoleRounds} round(s) of `
      + `${scale.consoleIdleMs / 1000} s per pattern, ${scale.heavyOpenings} heavy openings a round\n`);
    console.log(markdown);
    const notes = [...(panel ? panelNotes(panel, panelSizes(generatePanel()), network.measured) : []), ...consoleNotes(live)];
    console.log(`\n${notes.join('\n')}`);
    if (contended > 0) console.log(`\n${contended} memory sample(s) taken while other web-engine processes ran on the machine.`);
    if (options.json) {
      const record = { date, cores: os.cpus().length, scale, runs, panel, live, measured: network.measured, rows };
      fs.writeFileSync(options.json, JSON.stringify(record, null, 1));
    }
  } finally {
    if (network) await network.close();
    if (consoleXvfb) await consoleXvfb.stop();
    await server.close();
    await xvfb.stop();
  }
}

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, async () => {
    await stopAll();
    fs.rmSync(workDir, { recursive: true, force: true });
    process.exit(1);
  });
}

try {
  await main();
} catch (error) {
  process.stderr.write(`bench: ${error && error.stack ? error.stack : error}\n`);
  process.exitCode = 1;
} finally {
  await stopAll();
  fs.rmSync(workDir, { recursive: true, force: true });
}
