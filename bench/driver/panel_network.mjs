// The panel's two servers: one in a network namespace of its own behind the
// delayed, narrow link, one on loopback for reference. panel.kelva.io names
// whichever the hosts file points at; `use` switches it between runs.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { launch, timeToEnd } from './processes.mjs';

const panelDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'panel');
const serverScript = path.join(panelDir, 'panel_server.mjs');
const linkScript = path.join(panelDir, 'link_up.sh');
const serverAddress = '198.18.0.2';
const startTimeoutMs = 15000;

export const link = { roundTripMs: 40, megabitsPerS: 20 };

// One server process; its marks come as JSON lines on stdout.
function panelServer(command, args) {
  const program = launch(command, args, { env: process.env, stdin: 'pipe', stdout: 'pipe' });
  const listeners = new Set();
  readline.createInterface({ input: program.stdout }).on('line', (line) => {
    let event;
    try {
      event = JSON.parse(line);
    } catch {
      return;
    }
    for (const listener of listeners) listener(event);
  });

  // Resolves with the next event of this kind; a page's failure report rejects.
  function next(kind, timeoutMs) {
    return new Promise((resolve, reject) => {
      const done = (fn, value) => {
        clearTimeout(timer);
        listeners.delete(listener);
        fn(value);
      };
      const timer = setTimeout(() => done(reject, new Error(`no ${kind} mark within ${timeoutMs} ms`)), timeoutMs);
      const listener = (event) => {
        if (event.event === kind) done(resolve, event);
        else if (event.event === 'failed') done(reject, new Error(`the panel failed: ${event.text}`));
      };
      listeners.add(listener);
      program.exited.then(({ code, signal }) => listeners.has(listener)
        && done(reject, new Error(`the panel server ended (code ${code}, signal ${signal}): ${program.stderr}`)));
    });
  }

  return {
    program,
    next,
    send: (line) => program.stdin.write(`${line}\n`),
    stop: program.stop,
  };
}

function connectMs(host, port) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const socket = net.connect(port, host, () => {
      resolve(Number(process.hrtime.bigint() - started) / 1e6);
      socket.destroy();
    });
    socket.once('error', reject);
  });
}

// The round trip as a TCP handshake sees it: the median of a few connects.
async function roundTripMs(host, port) {
  const samples = [];
  for (let count = 0; count < 7; count += 1) samples.push(await connectMs(host, port));
  return samples.sort((a, b) => a - b)[3];
}

async function listening(server) {
  await server.next('listening', startTimeoutMs);
}

export async function startPanelNetwork({ workDir }) {
  const certDir = process.env.KELVA_BENCH_CERT_DIR;
  const hostsFile = process.env.KELVA_BENCH_HOSTS;
  if (!certDir || !hostsFile) throw new Error('the panel runs need bench/in_namespace.sh around the driver');
  const tls = ['--cert', path.join(certDir, 'server.crt'), '--key', path.join(certDir, 'server.key'), '--port', '443'];
  const linkDir = path.join(workDir, 'link');

  const remote = panelServer('unshare', ['--net', process.execPath, serverScript, ...tls, '--host', '0.0.0.0']);
  const local = panelServer(process.execPath, [serverScript, ...tls, '--host', '127.0.0.1']);
  const stopLink = () => {
    for (const [file, group] of [['hub.pid', false], ['filter.pid', true]]) {
      try {
        const pid = Number(fs.readFileSync(path.join(linkDir, file), 'utf8'));
        if (pid > 0) process.kill(group ? -pid : pid, 'SIGTERM');
      } catch {
        // Not started, or gone already.
      }
    }
  };
  try {
    await Promise.all([listening(remote), listening(local)]);
    await timeToEnd(linkScript, [String(remote.program.pid), linkDir, String(link.roundTripMs / 2),
      String(link.megabitsPerS * 1e6 / 8)]);
    const measured = { link: await roundTripMs(serverAddress, 443), loopback: await roundTripMs('127.0.0.1', 443) };
    const servers = { link: remote, loopback: local };
    return {
      measured,
      // Points panel.kelva.io at the server of `network` and returns that server.
      use(network) {
        const address = network === 'link' ? serverAddress : '127.0.0.1';
        fs.writeFileSync(hostsFile, `127.0.0.1 localhost\n::1 localhost\n${address} panel.kelva.io\n`);
        return servers[network];
      },
      async close() {
        stopLink();
        await Promise.all([remote.stop(), local.stop()]);
      },
    };
  } catch (error) {
    stopLink();
    await Promise.all([remote.stop(), local.stop()]);
    throw error;
  }
}
