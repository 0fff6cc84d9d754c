// A program's process tree read from /proc, and the memory it holds: the web
// engine runs its page and network work in child processes of the program.
import fs from 'node:fs';

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold spaces and parentheses; the fields after its last ")" do not.
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

function allPids() {
  return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);
}

function descendants(root) {
  const children = new Map();
  for (const pid of allPids()) {
    const parent = parentOf(pid);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const found = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) || []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function carriesMarker(pid, marker) {
  try {
    return fs.readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(marker);
  } catch {
    return false;
  }
}

// The program, its descendants, and the helpers it started that left the tree
// (a crash reporter reparents itself to init): those still carry the
// environment entry `marker` that the program was started with.
export function programProcesses(root, marker) {
  const found = new Set([root, ...descendants(root)]);
  for (const pid of allPids()) if (!found.has(pid) && carriesMarker(pid, marker)) found.add(pid);
  return [...found];
}

export function isAlive(pid) {
  try {
    // A zombie has released its memory and waits only for its parent.
    return !/^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return false;
  }
}

function commandName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

function rollup(pid) {
  let text;
  try {
    text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  } catch {
    return null; // ended while being read
  }
  const kib = (key) => Number((new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text) || [0, 0])[1]);
  return { rss: kib('Rss'), pss: kib('Pss'), uss: kib('Private_Clean') + kib('Private_Dirty') };
}

// Sums in KiB over the given processes. RSS counts shared pages
// once per process; PSS splits them between the processes that map them; USS
// is what would be freed if the tree ended.
export function treeMemory(pids) {
  const total = { rss: 0, pss: 0, uss: 0, processes: [] };
  for (const pid of pids) {
    const memory = rollup(pid);
    if (!memory) continue;
    total.rss += memory.rss;
    total.pss += memory.pss;
    total.uss += memory.uss;
    total.processes.push({ name: commandName(pid), ...memory });
  }
  return total;
}

const engineLibraries = /libwebkit2gtk|libjavascriptcoregtk|\/chromium\//;

function mapsEngine(pid) {
  try {
    return engineLibraries.test(fs.readFileSync(`/proc/${pid}/maps`, 'utf8'));
  } catch {
    return false;
  }
}

// A process outside ours that maps the engine's libraries shares their pages
// with ours and so lowers our PSS; memory is only sampled while there is none.
export function foreignEngineProcesses(ownPids) {
  const ours = new Set(ownPids);
  return allPids().filter((pid) => !ours.has(pid) && mapsEngine(pid));
}
