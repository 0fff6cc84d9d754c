// The shell as the benchmark runs it: the driver reads the stamps on stderr.

#include "bench_stamps.hpp"
#include "main/run_shell.hpp"

#include <utility>

int main()
{
    return kelva::run_shell([](webshell::Builder& builder, webshell::SetupStep setup) {
        builder.on_load_finished([](std::string_view) { bench::stamp_load_finished(); });
        // The SIGUSR1 handler goes in once the engine has set up its own signal handlers.
        return webshell::SetupStep([setup = std::move(setup)](webshell::App& app) {
            bench::start_loop_gap_stamps();
            return setup(app);
        });
    });
}
