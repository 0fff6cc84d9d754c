// Stand-ins for the outside programs the shell starts (the speech client,
// xdg-open): each run appends its argument count and its arguments, NUL
// after each, to a log, so that the test sees the exact bytes it was given.
import { readFile } from 'node:fs/promises';
import { setTimeout as sleep } from 'node:timers/promises';

export function argvRecorder(log) {
  if (log.includes("'")) throw new Error(`cannot quote ${log} for sh`);
  return `#!/bin/sh\nprintf '%s\\0' "$#" "$@" >>'${log}'\n`;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

// Each run's arguments, oldest run first. A run still being written is left out.
export async function recordedRuns(log) {
  let bytes;
  try {
    bytes = await readFile(log);
  } catch (error) {
    if (error.code === 'ENOENT') return [];
    throw error;
  }
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    throw new Error(`${log} holds arguments that are not UTF-8: ${bytes.toString('hex')}`);
  }
  const fields = text.split('\0');
  fields.pop(); // after the last NUL
  const runs = [];
  for (let at = 0; at < fields.length; ) {
    const count = Number(fields[at]);
    if (at + 1 + count > fields.length) break;
    runs.push(fields.slice(at + 1, at + 1 + count));
    at += 1 + count;
  }
  return runs;
}

export async function waitForRuns(log, runs, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const seen = await recordedRuns(log);
    if (seen.length >= runs) return seen;
    if (Date.now() > deadline) {
      throw new Error(`${runs} runs expected within ${timeoutMs} ms, saw ${JSON.stringify(seen)}`);
    }
    await sleep(50);
  }
}
