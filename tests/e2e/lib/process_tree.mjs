// The processes a process started, at any depth, read from /proc: how a test
// finds the web engine's helper processes of one shell.
import { readdir, readFile } from 'node:fs/promises';

async function parentsByPid() {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => null);
    if (!stat) continue;
    // The name in parentheses may hold spaces and parentheses itself.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
  }
  return parents;
}

// Descendants of `pid` whose command line holds `name`.
export async function descendantsNamed(pid, name) {
  const parents = await parentsByPid();
  const isDescendant = (candidate) => {
    for (let at = parents.get(candidate); at; at = parents.get(at)) if (at === pid) return true;
    return false;
  };
  const found = [];
  for (const candidate of parents.keys()) {
    if (!isDescendant(candidate)) continue;
    const cmdline = await readFile(`/proc/${candidate}/cmdline`, 'utf8').catch(() => '');
    if (cmdline.split('\0').some((part) => part.includes(name))) found.push(candidate);
  }
  return found;
}
