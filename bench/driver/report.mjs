// The table: each row our figure, the reference's figure and their ratio,
// beside the goal we hold ourselves to.
import { pieceSizes } from './plans.mjs';
import { summarize } from './summary.mjs';

const kib = 1024;

export function baseRows(runs) {
  const of = (list, pick) => list.map(pick);
  const shellStartUp = of(runs.shell, (run) => run.startupStampMs);
  const memory = (list, key) => of(list, (run) => run.memory[key] / kib);
  const rows = [
    { measure: 'start-up to load finished (native stamp), ms', ours: shellStartUp, reference: 'floor',
      theirs: of(runs.floor, (run) => run.startupStampMs), goal: { atMost: 1.05 } },
    { measure: 'start-up to load finished, web-process sandbox off (never shipped), ms',
      ours: of(runs.shellUnsandboxed, (run) => run.startupStampMs), reference: 'floor',
      theirs: of(runs.floor, (run) => run.startupStampMs) },
    { measure: 'start-up to the page\'s load report, ms', ours: of(runs.shell, (run) => run.startupReportMs),
      reference: 'floor', theirs: of(runs.floor, (run) => run.startupReportMs) },
    { measure: 'start-up to the page\'s load report, ms', ours: of(runs.shell, (run) => run.startupReportMs),
      reference: 'Chromium app', theirs: of(runs.chromium, (run) => run.startupReportMs), goal: { atMost: 1.0 } },
  ];
  for (const [key, label, goals] of [['pss', 'PSS', [1.1, 0.6]], ['rss', 'RSS', []], ['uss', 'USS', []]]) {
    rows.push(
      { measure: `${label} of the process tree 2 s after load, MiB`, ours: memory(runs.shell, key), reference: 'floor',
        theirs: memory(runs.floor, key), goal: goals[0] && { atMost: goals[0] } },
      { measure: `${label} of the process tree 2 s after load, MiB`, ours: memory(runs.shell, key),
        reference: 'Chromium app', theirs: memory(runs.chromium, key), goal: goals[1] && { atMost: goals[1] } },
    );
  }
  rows.push({ measure: 'call round trip (app.version vs raw scheme fetch), µs', ours: of(runs.shellEmbedded, (f) => f.callUs),
    reference: 'floor', theirs: of(runs.floor, (f) => f.callUs), goal: { atMost: 1.5 } });
  for (const { key, label } of pieceSizes) {
    const name = `upload-${key}`;
    const ours = of(runs.shellEmbedded, (f) => f[name].mibPerS);
    rows.push(
      { measure: `hand-off, ${label} pieces, MiB/s`, ours, reference: `floor raw ${label} POSTs`,
        theirs: of(runs.floor, (f) => f[name].mibPerS), goal: key === '1m' ? { atLeast: 0.5 } : undefined },
      { measure: `hand-off, ${label} pieces, MiB/s`, ours, reference: `dd, ${label} blocks`, theirs: of(runs.dd, (d) => d[key]) },
    );
  }
  for (const { key, label } of pieceSizes) {
    const name = `upload-${key}`;
    rows.push(
      { measure: `longest main-loop gap, hand-off with ${label} pieces, ms`, ours: of(runs.shellEmbedded, (f) => f[name].loopGapMs),
        reference: 'floor raw upload', theirs: of(runs.floor, (f) => f[name].loopGapMs), goal: { absoluteAtMost: 50 } },
      { measure: `longest frame gap, hand-off with ${label} pieces, ms`, ours: of(runs.shellEmbedded, (f) => f[name].frameGapMs),
        reference: 'floor raw upload', theirs: of(runs.floor, (f) => f[name].frameGapMs), goal: { absoluteAtMost: 50 } },
    );
  }
  rows.push(
    { measure: 'longest main-loop gap, speeches (engine 200 ms a run), ms', ours: of(runs.shellEmbedded, (f) => f.speech.loopGapMs),
      reference: null, theirs: [], goal: { absoluteAtMost: 50 } },
    { measure: 'longest frame gap, speeches (engine 200 ms a run), ms', ours: of(runs.shellEmbedded, (f) => f.speech.frameGapMs),
      reference: null, theirs: [], goal: { absoluteAtMost: 50 } },
  );
  return rows;
}

function figure(value) {
  if (value >= 100) return value.toFixed(0);
  if (value >= 10) return value.toFixed(1);
  return value.toFixed(2);
}

function cell(summary) {
  return summary ? `${figure(summary.median)} (${figure(summary.min)}–${figure(summary.max)})` : '—';
}

function judge(goal, ours, ratio) {
  if (!goal || !ours) return ['', ''];
  if (goal.absoluteAtMost !== undefined) return [`every run ≤ ${goal.absoluteAtMost} ms`, ours.max <= goal.absoluteAtMost ? 'yes' : 'no'];
  if (ratio === null) return ['', ''];
  if (goal.atMost !== undefined) return [`≤ ${goal.atMost.toFixed(2)}×`, ratio <= goal.atMost ? 'yes' : 'no'];
  return [`≥ ${goal.atLeast.toFixed(2)}×`, ratio >= goal.atLeast ? 'yes' : 'no'];
}

export function table(rowList) {
  const lines = [
    '| measure | ours: median (min–max) | reference | reference: median (min–max) | ratio | goal | met |',
    '|---|---|---|---|---|---|---|',
  ];
  const rows = rowList.map((row) => {
    const ours = summarize(row.ours);
    const theirs = summarize(row.theirs);
    const ratio = ours && theirs && theirs.median > 0 ? ours.median / theirs.median : null;
    const [goal, met] = judge(row.goal, ours, ratio);
    lines.push(`| ${row.measure} | ${cell(ours)} | ${row.reference || '—'} | ${cell(theirs)} | `
      + `${ratio === null ? '—' : `${ratio.toFixed(2)}×`} | ${goal} | ${met} |`);
    return { ...row, ours, theirs, ratio, met };
  });
  return { markdown: lines.join('\n'), rows };
}
