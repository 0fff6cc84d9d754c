/*
 * Measures main loop stalls by timing a repeating timer and prints the longest interval on a
 * signal. Ticks and reports are both loop sources sharing one `loop_gap`, which a report resets;
 * load stamps do not touch it.
 */
#include "bench_stamps.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace bench {
namespace {

constexpr guint tick_interval_ms = 10;

// Touched only on the loop thread.
struct LoopGap {
    gint64 last_tick = 0;
    gint64 longest = 0;
} loop_gap;

gboolean on_tick(gpointer)
{
    const gint64 now = g_get_monotonic_time();
    // Zero means no tick yet. Ticks at 1000, 11000 and 36000 leave `longest` at 25000, with the
    // timer's own interval included.
    if (loop_gap.last_tick != 0) loop_gap.longest = std::max(loop_gap.longest, now - loop_gap.last_tick);
    loop_gap.last_tick = now;
    return G_SOURCE_CONTINUE;
}

gboolean on_report_request(gpointer)
{
    std::fprintf(stderr, "bench loop-gap-us %" G_GINT64_FORMAT "\n", loop_gap.longest);
    loop_gap.longest = 0;
    return G_SOURCE_CONTINUE;
}

} // namespace

void start_loop_gap_stamps()
{
    g_timeout_add(tick_interval_ms, on_tick, nullptr);
    g_unix_signal_add(SIGUSR1, on_report_request, nullptr);
}

void stamp_load_finished()
{
    std::fprintf(stderr, "bench load-finished-us %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
}

} // namespace bench
