// The X server of one bench run, with a screen the size of the contenders'
// windows. A display number may be asked for; otherwise the server picks a free one.
// -noreset: a server that resets as one contender quits has no display for the next.
// The live console's rounds get a screen of their own, as large as an office monitor.
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch } from './processes.mjs';

const defaultScreen = '1280x800x24';
const startTimeoutMs = 15000;

export async function startXvfb(displayNumber, screen = defaultScreen) {
  if (displayNumber !== undefined) {
    if (fs.existsSync(`/tmp/.X${displayNumber}-lock`)) throw new Error(`display :${displayNumber} is taken`);
    const server = launch('Xvfb', [`:${displayNumber}`, '-noreset', '-nolisten', 'tcp', '-screen', '0', screen], { env: process.env });
    const socket = `/tmp/.X11-unix/X${displayNumber}`;
    const deadline = Date.now() + startTimeoutMs;
    while (!fs.existsSync(socket)) {
      if (!server.running || Date.now() > deadline) {
        await server.stop();
        throw new Error(`Xvfb :${displayNumber} did not start:\n${server.stderr}`);
      }
      await sleep(50);
    }
    return { display: `:${displayNumber}`, stop: server.stop };
  }
  const server = launch('Xvfb', ['-displayfd', '2', '-noreset', '-nolisten', 'tcp', '-screen', '0', screen], { env: process.env });
  try {
    const [, number] = await server.nextLine(/^(\d+)$/, startTimeoutMs, 'display number');
    return { display: `:${number}`, stop: server.stop };
  } catch (error) {
    await server.stop();
    throw error;
  }
}
