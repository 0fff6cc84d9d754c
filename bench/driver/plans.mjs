// What the pages run, at full size and at the quick size that only keeps the
// benchmarks from rotting.
const mib = 1024 * 1024;

export const scales = {
  full: {
    rounds: 10, calls: 2000, warmUp: 100, uploadBytes: 64 * mib, speeches: 50,
    panelRounds: 10, idleRounds: 3, idleMs: 60000, reloadRounds: 2, reloads: 200,
    consoleRounds: 3, consoleIdleMs: 20000, heavyOpenings: 4,
  },
  quick: {
    rounds: 1, calls: 200, warmUp: 20, uploadBytes: 8 * mib, speeches: 5,
    panelRounds: 1, idleRounds: 1, idleMs: 3000, reloadRounds: 1, reloads: 3,
    consoleRounds: 1, consoleIdleMs: 3000, heavyOpenings: 2,
  },
};

export const pieceSizes = [
  { key: '256k', bytes: 256 * 1024, label: '256 KiB' },
  { key: '1m', bytes: mib, label: '1 MiB' },
];

// The hand-off ends at the launcher: a .deb is opened with xdg-open, which the
// shell's PATH lacks, so every check runs and the shell stays.
export const handOffFileName = 'bench-handoff.deb';

function uploads(scale) {
  return pieceSizes.map(({ key, bytes }) => ({
    name: `upload-${key}`,
    kind: 'upload',
    totalBytes: scale.uploadBytes,
    pieceBytes: bytes,
    filename: handOffFileName,
  }));
}

const calls = (scale) => ({ name: 'calls', kind: 'calls', count: scale.calls, warmUp: scale.warmUp });

export const plans = {
  idle: () => ({ scenarios: [] }),
  floor: (scale) => ({ scenarios: [calls(scale), ...uploads(scale)] }),
  shellEmbedded: (scale) => ({
    scenarios: [calls(scale), ...uploads(scale), { name: 'speech', kind: 'speech', count: scale.speeches }],
  }),
};
