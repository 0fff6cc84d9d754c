// Stand-in default applications for a fresh home: one desktop entry that
// records the address it is given, named in mimeapps.list as the handler of
// each scheme, where the desktop's default-application lookup finds it.
import { chmod, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { argvRecorder } from './argv_log.mjs';

export async function registerStandInHandlers(profile, schemes, log) {
  const program = path.join(profile.bin, 'stand-in-handler');
  await writeFile(program, argvRecorder(log));
  await chmod(program, 0o755);
  const applications = path.join(profile.data, 'applications');
  await mkdir(applications, { recursive: true, mode: 0o700 });
  const types = schemes.map((scheme) => `x-scheme-handler/${scheme}`);
  await writeFile(path.join(applications, 'stand-in-handler.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Stand-in handler', `Exec=${program} %u`, 'NoDisplay=true',
    `MimeType=${types.join(';')};`, '',
  ].join('\n'));
  await writeFile(path.join(profile.config, 'mimeapps.list'),
    ['[Default Applications]', ...types.map((type) => `${type}=stand-in-handler.desktop`), ''].join('\n'));
}
