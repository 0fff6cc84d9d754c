#pragma once
// Measurement hooks of the benchmark build only (KELVA_BENCH_STAMPS).

#include <webkit2/webkit2.h>

namespace webshell {

void start_bench_stamps();
void stamp_loads(WebKitWebView* view);

} // namespace webshell
