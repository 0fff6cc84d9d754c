#include "greeter_app.hpp"

#include <cstdio>

int main()
{
    webshell::Builder builder;
    builder.setup(&greeter::open_window).dispatch(&greeter::dispatch);
    const std::string error = builder.run(greeter::app_context());
    std::fprintf(stderr, "greeter: %s\n", error.c_str());
    return 1;
}
