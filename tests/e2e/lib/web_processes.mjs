// The engine's web content processes below a shell, found through /proc: the
// sandbox puts them a few generations down.
import { readdirSync, readFileSync } from 'node:fs';

function parentAndName(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = stat.lastIndexOf(')');
    const name = stat.slice(stat.indexOf('(') + 1, close);
    const parent = Number(stat.slice(close + 2).split(' ')[1]);
    return { parent, name };
  } catch {
    return null; // gone meanwhile
  }
}

export function webProcessPids(shellPid) {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const info = parentAndName(Number(entry));
    if (info) table.set(Number(entry), info);
  }
  const below = (pid) => {
    for (let at = table.get(pid)?.parent; at; at = table.get(at)?.parent) if (at === shellPid) return true;
    return false;
  };
  return [...table].filter(([pid, { name }]) => name.startsWith('WebKitWebProces') && below(pid)).map(([pid]) => pid);
}
