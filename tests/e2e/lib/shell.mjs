// Starts a shell binary as this process's child, attaches WebKitWebDriver to
// its main view in --target mode, and stops all of it by pid.
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { PortTaken, freePort, launch, waitForPort } from './processes.mjs';
import { Session } from './webdriver.mjs';

// The outside programs found first on the shell's PATH, by name: script text
// each. By default a speech client stand-in that does nothing.
const defaultTools = { 'spd-say': '#!/bin/sh\nexit 0\n' };

// A private home for one run: its own home, caches, temporary directory and
// the stand-ins on PATH, so that runs share no state. A test that restarts the
// shell as the same user makes one itself and hands it to each start.
export async function makeProfile(tools = defaultTools) {
  const root = await mkdtemp(path.join(tmpdir(), 'kelva-e2e-shell-'));
  const dirs = Object.fromEntries(
    ['bin', 'cache', 'config', 'data', 'home', 'runtime', 'tmp'].map((name) => [name, path.join(root, name)]),
  );
  for (const dir of Object.values(dirs)) await mkdir(dir, { mode: 0o700 });
  for (const [name, script] of Object.entries(tools)) {
    const tool = path.join(dirs.bin, name);
    await writeFile(tool, script);
    await chmod(tool, 0o755);
  }
  return { root, ...dirs, stop: () => rm(root, { recursive: true, force: true }) };
}

function environment(profile, display, systemPath, extra) {
  return {
    ...process.env,
    PATH: systemPath ? `${profile.bin}:${process.env.PATH}` : profile.bin,
    // A bus of this profile only: none runs there unless a test starts one,
    // so shells of different tests never find each other.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${profile.runtime}/bus`,
    DISPLAY: display,
    HOME: profile.home,
    NO_AT_BRIDGE: '1',
    TMPDIR: profile.tmp,
    XDG_CACHE_HOME: profile.cache,
    XDG_CONFIG_HOME: profile.config,
    XDG_DATA_HOME: profile.data,
    XDG_RUNTIME_DIR: profile.runtime,
    ...extra,
  };
}

// Runs the binary without a driver: for builds that must not get as far as a
// window, and for what the engine does differently in a view that is driven.
export async function runUndriven(binary, { display, tools = defaultTools, profile: given = null }) {
  const profile = given ?? (await makeProfile(tools));
  const shell = launch(binary, [], { env: environment(profile, display, true, {}) });
  return {
    pid: shell.pid,
    exited: shell.exited,
    get running() {
      return shell.running;
    },
    get stderr() {
      return shell.stderr;
    },
    async stop() {
      const status = await shell.stop();
      if (!given) await profile.stop();
      return status;
    },
  };
}

// `tools` replaces the stand-ins on PATH; with `systemPath` false they are all
// that PATH holds, so that no program installed on this machine stands in.
// A `profile` of the caller's is kept when the shell stops.
export async function startShell(binary, options) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await startShellOnce(binary, options);
    } catch (error) {
      // Another process took a chosen port before the shell or the driver bound it: choose again.
      if (!(error.cause instanceof PortTaken) || attempt === 3) throw error;
    }
  }
}

async function startShellOnce(binary, { display, tools = defaultTools, systemPath = true, profile: given = null }) {
  const profile = given ?? (await makeProfile(tools));
  const inspectorPort = await freePort();
  const shell = launch(binary, [], {
    env: environment(profile, display, systemPath, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` }),
  });
  let driver = null;
  let session = null;

  async function stop() {
    if (session && shell.running) await session.delete().catch(() => {});
    if (driver) await driver.stop();
    const status = await shell.stop();
    if (!given) await profile.stop();
    return status;
  }

  try {
    await waitForPort(inspectorPort, shell);
    const driverPort = await freePort();
    driver = launch('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`]);
    await waitForPort(driverPort, driver);
    session = await Session.create(`http://127.0.0.1:${driverPort}`);
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\nshell stderr:\n${shell.stderr}`, { cause: error });
  }

  return {
    pid: shell.pid,
    session,
    tmpdir: profile.tmp,
    profile,
    exited: shell.exited,
    get running() {
      return shell.running;
    },
    get stderr() {
      return shell.stderr;
    },
    stop,
  };
}
