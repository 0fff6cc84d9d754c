// Reading what a probe page reported, and what it should report.
import { setTimeout as sleep } from 'node:timers/promises';

import { probeCalls } from './pages.mjs';

export const refusal = (command) => `Command ${command} not allowed by ACL`;

const admittedOutcomes = {
  'app.version': { ok: true, value: '1.0.0' },
  // The shell's PATH holds a speech client stand-in.
  tts_available: { ok: true, value: true },
  kelva_update_begin: { ok: false, error: 'bad installer name' },
};

export function expectedResults(admitted) {
  return probeCalls.map(({ command }) =>
    admitted ? { command, ...admittedOutcomes[command] } : { command, ok: false, error: refusal(command) },
  );
}

// The report of the current frame's document; `unlike` skips a report of an
// earlier document (its load mark) while a navigation is under way.
export async function readReport(session, { unlike = null, timeoutMs = 15000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < deadline) {
    try {
      const text = await session.execute('return document.documentElement.dataset.report ?? null');
      if (text) {
        const report = JSON.parse(text);
        if (report.load !== unlike) return report;
      }
    } catch (error) {
      last = error; // the document may be changing under the script
    }
    await sleep(50);
  }
  throw new Error(`no probe report within ${timeoutMs} ms${last ? `: ${last.message}` : ''}`);
}

export async function openProbe(session, url) {
  await session.navigate(url);
  return readReport(session);
}
