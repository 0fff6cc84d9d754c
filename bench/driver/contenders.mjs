// How each contender is started. All load the same bench page (or the same
// panel); each run gets fresh cache, configuration and data directories, as
// Chromium gets a fresh profile, except the warm panel runs.
import fs from 'node:fs';
import path from 'node:path';

const chromiumFlags = [
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

export const panelUrl = 'https://panel.kelva.io/index.html';

// Runs a contender on the given CPUs only, as on a small machine.
export function pinned(spec, cpus) {
  return { ...spec, command: 'taskset', args: ['--cpu-list', cpus, spec.command, ...spec.args] };
}

export function contenders({ builds, pageUrl, workDir, display, updateDir, toolDir }) {
  let runs = 0;
  const freshDir = (name) => {
    runs += 1;
    const dir = path.join(workDir, 'runs', `${runs}-${name}`);
    fs.mkdirSync(dir, { recursive: true });
    return dir;
  };
  const environment = (name, extra = {}, home = freshDir(name)) => ({
    ...process.env,
    DISPLAY: display,
    NO_AT_BRIDGE: '1',
    TMPDIR: path.dirname(updateDir),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    ...extra,
  });

  const chromium = (address, env) => {
    const asRoot = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
    return {
      name: 'chromium',
      command: builds.chromium,
      args: [`--app=${address}`, ...chromiumFlags, `--user-data-dir=${path.join(env.XDG_CONFIG_HOME, 'profile')}`, ...asRoot],
      stamps: false,
      env,
    };
  };
  // Chromium finds the test CA in HOME's NSS database.
  const panelExtra = process.env.KELVA_BENCH_HOME ? { HOME: process.env.KELVA_BENCH_HOME } : {};

  // The shell's builds take no arguments and print the native stamps.
  const shellRun = (name, command, extra) => ({ name, command, args: [], stamps: true, env: environment(name, extra) });

  return {
    // Built with the loopback page as its panel address.
    shell: () => shellRun('shell', builds.shell),
    // The same build with the engine's web-process sandbox switched off, which the
    // shell never does: shows what the sandbox costs at start-up.
    shellUnsandboxed: () => shellRun('shell-unsandboxed', builds.shell, { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1' }),
    // Built with the bench page embedded: a local page, admitted to the native commands.
    // Its PATH holds the stand-in speech engine and `which`, and no xdg-open.
    shellEmbedded: () => shellRun('shell-embedded', builds.shellEmbedded, { PATH: toolDir }),
    floor: () => ({
      name: 'floor',
      command: builds.floor,
      args: [pageUrl, path.join(updateDir, 'floor-upload.bin')],
      stamps: true,
      env: environment('floor'),
    }),
    chromium: () => chromium(pageUrl, environment('chromium')),
    // The panel runs keep a contender's directories from a cold run for the
    // warm runs after it, as yesterday's cache and cookies are kept.
    panelHome: (name) => freshDir(`panel-${name}`),
    panel: {
      // Built with the panel's address and without the bench stamps, whose
      // 10 ms timer would count as idle cost.
      shell: (home) => ({ name: 'shell', command: builds.shellPanel, args: [], env: environment('shell', panelExtra, home) }),
      floor: (home) => ({
        name: 'floor',
        command: builds.floor,
        args: [panelUrl, path.join(updateDir, 'floor-upload.bin')],
        env: environment('floor', panelExtra, home),
      }),
      chromium: (home) => chromium(panelUrl, environment('chromium', panelExtra, home)),
    },
  };
}
