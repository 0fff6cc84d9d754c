// How each contender is started. All load the same bench page; each run gets
// fresh cache, configuration and data directories, as Chromium gets a fresh profile.
import fs from 'node:fs';
import path from 'node:path';

const chromiumFlags = [
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

export function contenders({ builds, pageUrl, workDir, display, updateDir, toolDir }) {
  let runs = 0;
  const freshDir = (name) => {
    runs += 1;
    const dir = path.join(workDir, 'runs', `${runs}-${name}`);
    fs.mkdirSync(dir, { recursive: true });
    return dir;
  };
  const environment = (name, extra = {}) => {
    const home = freshDir(name);
    return {
      ...process.env,
      DISPLAY: display,
      NO_AT_BRIDGE: '1',
      TMPDIR: path.dirname(updateDir),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
      ...extra,
    };
  };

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
    chromium: () => {
      const env = environment('chromium');
      const asRoot = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
      return {
        name: 'chromium',
        command: builds.chromium,
        args: [`--app=${pageUrl}`, ...chromiumFlags, `--user-data-dir=${path.join(env.XDG_CONFIG_HOME, 'profile')}`, ...asRoot],
        stamps: false,
        env,
      };
    },
  };
}
