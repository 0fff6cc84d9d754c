#pragma once
// Measurement stamps of the benchmark's programs (the shell's bench build and
// the floor): lines on stderr that the driver reads. Times are CLOCK_MONOTONIC
// microseconds, so a driver in another process can compare them with its own.

namespace bench {

// "bench loop-gap-us <n>" on each SIGUSR1: the longest wait between ticks of a
// 10 ms timer on the default main loop since the last report. Call once, after
// the web engine has started (its JavaScript engine takes SIGUSR1 for itself
// when it starts later).
void start_loop_gap_stamps();

// "bench load-finished-us <now>": call when a view has finished a load.
void stamp_load_finished();

} // namespace bench
