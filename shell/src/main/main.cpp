#include "main/command_dispatch.hpp"
#include "main/fatal.hpp"
#include "main/generated_context.hpp"
#include "main/main_window.hpp"
#include "main/setup_step.hpp"
#include "update/base64.hpp"
#include "update/progress.hpp"

#include "webshell/builder.hpp"

int main()
{
    webshell::Builder builder;
    builder.setup(kelva::make_setup_step(std::string(kelva::generated::panel_url()), kelva::main_window_title));
    builder.dispatch(&kelva::dispatch_command);
    builder.base64_arguments(kelva::base64_arguments(), std::string(kelva::base64_skipped));
    builder.native_event_prefix(std::string(kelva::native_event_prefix));
    // The context is a constant complete before main runs: nothing is left to
    // build at start, so it needs no thread (and no large stack) of its own.
    const std::string error = builder.run(kelva::generated::app_context());
    kelva::fatal("error while running kelva desktop shell", error);
}
