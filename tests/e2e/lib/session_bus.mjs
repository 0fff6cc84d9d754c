// A session bus of a profile's own, where the shells of that profile look for it.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { launch } from './processes.mjs';

export function sessionBusAddress(profile) {
  return `unix:path=${path.join(profile.runtime, 'bus')}`;
}

export async function startSessionBus(profile) {
  const socket = path.join(profile.runtime, 'bus');
  const bus = launch('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${socket}`]);
  for (let tries = 0; !existsSync(socket); tries++) {
    if (!bus.running || tries > 100) throw new Error(`no session bus at ${socket}: ${bus.stderr}`);
    await sleep(50);
  }
  return bus;
}
