// Programs the bench starts: each in a process group of its own, its stderr
// read line by line, and stopped by pid together with every process it started.
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { isAlive, programProcesses } from './process_tree.mjs';

const stopGraceMs = 5000;
const running = new Set();

// For an interrupted bench: nothing it started may outlive it.
export async function stopAll() {
  await Promise.all([...running].map((program) => program.stop()));
}

const markerName = 'KELVA_BENCH_RUN';
let launches = 0;

export function launch(command, args, { env, stdin = 'ignore', stdout = 'ignore' } = {}) {
  launches += 1;
  const marker = `${markerName}=${process.pid}-${launches}`;
  const child = spawn(command, args, {
    env: { ...env, [markerName]: marker.slice(markerName.length + 1) },
    stdio: [stdin, stdout, 'pipe'],
    detached: true,
  });
  const listeners = new Set();
  let pending = '';
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    stderr = (stderr + text).slice(-20000);
    pending += text;
    let newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, newline);
      pending = pending.slice(newline + 1);
      for (const listener of listeners) listener(line);
    }
  });
  const exited = new Promise((resolve) => {
    child.once('error', (error) => resolve({ code: null, signal: null, error }));
    child.once('exit', (code, signal) => resolve({ code, signal }));
  });
  let alive = true;
  exited.then(() => {
    alive = false;
  });

  // Resolves with the first stderr line that `pattern` matches from now on.
  function nextLine(pattern, timeoutMs, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        listeners.delete(listener);
        reject(new Error(`${command}: no ${what} within ${timeoutMs} ms; stderr:\n${stderr}`));
      }, timeoutMs);
      const listener = (line) => {
        const match = pattern.exec(line);
        if (!match) return;
        clearTimeout(timer);
        listeners.delete(listener);
        resolve(match);
      };
      listeners.add(listener);
      exited.then(({ code, signal, error }) => {
        if (!listeners.has(listener)) return;
        clearTimeout(timer);
        listeners.delete(listener);
        reject(new Error(`${command} ended (code ${code}, signal ${signal}${error ? `, ${error.message}` : ''}) `
          + `before its ${what}; stderr:\n${stderr}`));
      });
    });
  }

  async function stop() {
    running.delete(program);
    // Once it has ended, its children are reparented and its pid may be reused.
    if (!alive) return exited;
    const tree = programProcesses(child.pid, marker);
    child.kill('SIGTERM');
    const deadline = Date.now() + stopGraceMs;
    while (Date.now() < deadline && tree.some(isAlive)) await sleep(50);
    for (const pid of tree.filter(isAlive)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Gone between the check and the kill.
      }
    }
    return exited;
  }

  const program = {
    pid: child.pid,
    stdin: child.stdin,
    stdout: child.stdout,
    exited,
    nextLine,
    stop,
    signal: (name) => child.kill(name),
    processes: () => programProcesses(child.pid, marker),
    get running() {
      return alive;
    },
    get stderr() {
      return stderr;
    },
  };
  running.add(program);
  return program;
}

// Runs a program to its end; resolves with its wall time in seconds.
export async function timeToEnd(command, args) {
  const started = process.hrtime.bigint();
  const program = launch(command, args, { env: process.env });
  const { code, signal } = await program.exited;
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  await program.stop();
  if (code !== 0) throw new Error(`${command} ${args.join(' ')} ended with code ${code}, signal ${signal}:\n${program.stderr}`);
  return seconds;
}
