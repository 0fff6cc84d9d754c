// CLOCK_MONOTONIC in microseconds: the clock of the native stamps, so a stamp
// taken in another process can be set against one taken here.
export function monotonicUs() {
  return Number(process.hrtime.bigint() / 1000n);
}
