// Child processes that a test owns: started with a known pid, their exit and
// stderr kept, and stopped by that pid whatever state the test is in.
import { spawn } from 'node:child_process';
import { readFile, readdir, readlink } from 'node:fs/promises';
import net from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

const stopGraceMs = 5000;
const streamGraceMs = 1000;

// `promise`'s value, or `fallback` once `ms` have passed; the timer is cleared
// as soon as the race is decided, so it never keeps node running.
async function within(promise, ms, fallback) {
  const cancel = new AbortController();
  try {
    return await Promise.race([promise, sleep(ms, fallback, { signal: cancel.signal }).catch(() => fallback)]);
  } finally {
    cancel.abort();
  }
}

export function launch(command, args = [], { env = process.env, stdio = ['ignore', 'ignore', 'pipe'] } = {}) {
  const child = spawn(command, args, { env, stdio });
  let stderr = '';
  child.stderr?.setEncoding('utf8');
  child.stderr?.on('data', (text) => {
    stderr += text;
  });
  // 'exit' gives the status; the streams may stay open a little longer in
  // grandchildren (the engine's helper processes), so stderr gets a moment more;
  // `endedAt` keeps the moment of the exit itself, on performance.now()'s clock.
  const closed = new Promise((resolve) => child.once('close', resolve));
  const exited = new Promise((resolve) => {
    child.once('error', (error) => resolve({ code: null, signal: null, error, stderr }));
    child.once('exit', async (code, signal) => {
      const endedAt = performance.now();
      await within(closed, streamGraceMs, null);
      resolve({ code, signal, stderr, endedAt });
    });
  });
  let settled = false;
  exited.then(() => {
    settled = true;
  });

  return {
    child,
    pid: child.pid,
    exited,
    get running() {
      return !settled;
    },
    get stderr() {
      return stderr;
    },
    async stop() {
      if (settled) return exited;
      child.kill('SIGTERM');
      const graceful = await within(exited, stopGraceMs, null);
      if (graceful) return graceful;
      child.kill('SIGKILL');
      return exited;
    },
  };
}

// A port that nothing holds at this moment. The child that is to listen on it
// binds it later, so another process may take it first: waitForPort tells.
export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve, reject) => server.once('error', reject).listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Thrown when the port that a child was to take is held by another process.
export class PortTaken extends Error {}

// The socket inodes that listen on `port`, from the kernel's tables of this network namespace.
async function listeners(port) {
  const inodes = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    const rows = (await readFile(table, 'utf8').catch(() => '')).split('\n').slice(1);
    for (const row of rows) {
      const [, local, , state, , , , , , inode] = row.trim().split(/\s+/);
      if (state === '0A' && local && parseInt(local.split(':')[1], 16) === port) inodes.add(inode);
    }
  }
  return inodes;
}

async function holdsOneOf(pid, inodes) {
  const fds = await readdir(`/proc/${pid}/fd`).catch(() => []);
  for (const fd of fds) {
    const target = await readlink(`/proc/${pid}/fd/${fd}`).catch(() => '');
    if (inodes.has(/^socket:\[(\d+)\]$/.exec(target)?.[1])) return true;
  }
  return false;
}

// Waits until `owner` itself listens on the port: a connection alone could reach
// another process that took the port first, which throws PortTaken. Gives up when
// `owner` exits first.
export async function waitForPort(port, owner, { timeoutMs = 20000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (!owner.running) {
      const { code, signal, stderr } = await owner.exited;
      throw new Error(`process ${owner.pid} exited (code ${code}, signal ${signal}) before port ${port} opened:\n${stderr}`);
    }
    const inodes = await listeners(port);
    if (inodes.size > 0) {
      if (await holdsOneOf(owner.pid, inodes)) return;
      throw new PortTaken(`port ${port} was taken by another process before process ${owner.pid} could listen on it`);
    }
    await sleep(50);
  }
  throw new Error(`nothing listened on port ${port} within ${timeoutMs} ms:\n${owner.stderr}`);
}

export async function exitWithin(owner, timeoutMs) {
  const status = await within(owner.exited, timeoutMs, null);
  if (!status) throw new Error(`process ${owner.pid} still runs after ${timeoutMs} ms`);
  return status;
}
