// The set-up most test files share: an X server, the test origins and the
// production shell on that display, each ended by `teardown`.
import { shellBinary } from './environment.mjs';
import { startOrigins } from './origins.mjs';
import { startShell } from './shell.mjs';
import { startXvfb } from './xvfb.mjs';

export async function startPanelShell(teardown) {
  const { display } = teardown.add(await startXvfb());
  teardown.add(await startOrigins());
  return teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display }));
}
