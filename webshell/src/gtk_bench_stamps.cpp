// Measurement hooks of the benchmark build only: a line on stderr when a view
// finishes a load, and the longest wait between ticks of a 10 ms timer on the
// main loop, printed (then restarted) on each SIGUSR1. Times are CLOCK_MONOTONIC
// microseconds, so a driver in another process can compare them with its own.
#ifdef KELVA_BENCH_STAMPS

#include "gtk_bench_stamps.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace webshell {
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

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_FINISHED)
        std::fprintf(stderr, "bench load-finished-us %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
}

} // namespace

void start_bench_stamps()
{
    g_timeout_add(tick_interval_ms, on_tick, nullptr);
    g_unix_signal_add(SIGUSR1, on_report_request, nullptr);
}

void stamp_loads(WebKitWebView* view)
{
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace webshell

#endif
