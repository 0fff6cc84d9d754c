// Turns what a page posted into figures, refusing a run whose work did not
// really happen: a figure from a failed or short run would flatter.
import { pieceSizes } from './plans.mjs';

const mib = 1024 * 1024;

function resultOf(run, name) {
  const result = run.results[name];
  if (!result) throw new Error(`no result for ${name}`);
  if (result.error) throw new Error(`${name} failed in the page: ${result.error}`);
  return result;
}

function gapOf(run, name) {
  const gap = run.loopGapsMs[`${name}:end`];
  if (!Number.isFinite(gap)) throw new Error(`no main-loop gap for ${name}`);
  return gap;
}

function callFigure(run) {
  const { perCallMs } = resultOf(run, 'calls');
  if (!(perCallMs > 0)) throw new Error(`calls: no time per call (${perCallMs})`);
  return perCallMs * 1000;
}

function uploadFigures(run, plan, checkShellSide) {
  const figures = {};
  for (const { key } of pieceSizes) {
    const name = `upload-${key}`;
    const scenario = plan.scenarios.find((entry) => entry.name === name);
    const result = resultOf(run, name);
    if (result.received !== scenario.totalBytes) {
      throw new Error(`${name}: ${result.received} bytes stored, ${scenario.totalBytes} sent`);
    }
    if (checkShellSide) checkShellSide(name, scenario, result);
    figures[name] = {
      mibPerS: scenario.totalBytes / mib / result.seconds,
      frameGapMs: result.longestFrameGapMs,
      loopGapMs: gapOf(run, name),
    };
  }
  return figures;
}

function checkHandOff(name, scenario, result) {
  const pieces = scenario.totalBytes / scenario.pieceBytes;
  if (result.events !== pieces) throw new Error(`${name}: ${result.events} progress events for ${pieces} pieces`);
  const outcome = result.installOutcome || {};
  // Anything but the launcher's failure means a check refused the file, or an installer started.
  if (!outcome.error || !outcome.error.includes('xdg-open')) {
    throw new Error(`${name}: the install did not stop at the launcher: ${JSON.stringify(outcome)}`);
  }
}

export function floorFigures(run, plan) {
  return { callUs: callFigure(run), ...uploadFigures(run, plan, null) };
}

export function shellEmbeddedFigures(run, plan) {
  const speech = resultOf(run, 'speech');
  return {
    callUs: callFigure(run),
    ...uploadFigures(run, plan, checkHandOff),
    speech: { seconds: speech.seconds, frameGapMs: speech.longestFrameGapMs, loopGapMs: gapOf(run, 'speech') },
  };
}
