// CPU time and context switches of a process tree, read from /proc: the idle
// cost of a program and its helpers. Each reading maps pid to its counters, so
// that two readings can be set against each other.
import fs from 'node:fs';

const ticksPerS = 100; // USER_HZ, the unit of /proc/<pid>/stat times

function cpuTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  // Fields after the command name, which may hold spaces: utime is the 12th, stime the 13th.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// Each thread's switches off the CPU, voluntary (it slept: a wake-up follows)
// or not. Per thread, so that a thread that ends takes only its own count along.
function contextSwitches(pid) {
  const threads = new Map();
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      let total = 0;
      for (const key of ['voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches']) {
        total += Number((new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(status) || [0, 0])[1]);
      }
      threads.set(task, total);
    } catch {
      // The thread ended while being read.
    }
  }
  return threads;
}

export function readUsage(pids) {
  const reading = new Map();
  for (const pid of pids) {
    try {
      reading.set(pid, { ticks: cpuTicks(pid), switches: contextSwitches(pid) });
    } catch {
      // Ended while being read.
    }
  }
  return { atMs: performance.now(), reading };
}

// CPU milliseconds per second of wall time and switches per second between two
// readings; a process or thread first seen in the later one counts from zero.
// The switches of a thread that ended in between are lost.
export function usageBetween(before, after) {
  let ticks = 0;
  let switches = 0;
  for (const [pid, later] of after.reading) {
    const earlier = before.reading.get(pid) || { ticks: 0, switches: new Map() };
    ticks += later.ticks - earlier.ticks;
    for (const [thread, count] of later.switches) switches += count - (earlier.switches.get(thread) || 0);
  }
  const seconds = (after.atMs - before.atMs) / 1000;
  return { cpuMsPerS: (ticks * 1000) / ticksPerS / seconds, switchesPerS: switches / seconds, seconds };
}
