/*
 * Runs the greeter and returns its exit code, or prints the reason and returns 1 if `run` fails.
 */
#include "greeter_app.hpp"

#include <cstdio>

int main()
{
    webshell::Builder builder;
    builder.setup(&greeter::open_window).dispatch(&greeter::dispatch);
    const auto ran = builder.run(greeter::app_context());
    if (ran) return *ran;
    std::fprintf(stderr, "greeter: %s\n", ran.error().message.c_str());
    return 1;
}
