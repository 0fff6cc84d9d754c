// A private directory for one test file's logs and markers, removed at teardown.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

export async function scratchDirectory(prefix) {
  const root = await mkdtemp(path.join(tmpdir(), prefix));
  return {
    path: (name) => path.join(root, name),
    stop: () => rm(root, { recursive: true, force: true }),
  };
}
