#include "main/command_dispatch.hpp"
#include "main/fatal.hpp"
#include "main/generated_context.hpp"
#include "main/main_window.hpp"
#include "main/user_words.hpp"
#include "main/setup_step.hpp"
#include "update/base64.hpp"
#include "update/progress.hpp"

#include "webshell/builder.hpp"
#include "webshell/system_error_text.hpp"

#include <pthread.h>

#ifdef KELVA_BENCH_STAMPS
#include "bench_stamps.hpp"
#endif

namespace {

constexpr std::size_t context_stack_bytes = 8u * 1024u * 1024u;

// Kept though today's context is a constant: start-up's contract is this thread, its
// 8 MiB stack and its failure text, whatever the generator emits.
const webshell::AppContext& materialise_context()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_bytes);
    const webshell::AppContext* context = nullptr;
    pthread_t thread;
    const int failed = pthread_create(
        &thread, &attributes,
        [](void* out) -> void* {
            *static_cast<const webshell::AppContext**>(out) = &kelva::generated::app_context();
            return nullptr;
        },
        &context);
    pthread_attr_destroy(&attributes);
    if (failed) kelva::fatal("unable to create thread with 8MiB stack", webshell::system_error_text(failed));
    pthread_join(thread, nullptr);
    return *context;
}

} // namespace

int main()
{
    webshell::Builder builder;
    webshell::SetupStep setup = kelva::make_setup_step(std::string(kelva::generated::panel_url()), kelva::main_window_title);
#ifdef KELVA_BENCH_STAMPS
    // Benchmark builds only: the driver reads these lines on stderr. The SIGUSR1
    // handler goes in once the engine has set up its own signal handlers.
    setup = [setup = std::move(setup)](webshell::App& app) {
        bench::start_loop_gap_stamps();
        return setup(app);
    };
    builder.on_load_finished([](std::string_view) { bench::stamp_load_finished(); });
#endif
    builder.setup(std::move(setup));
    builder.dispatch(&kelva::dispatch_command);
    builder.base64_arguments(kelva::base64_arguments(), std::string(kelva::base64_skipped));
    builder.native_event_prefix(std::string(kelva::native_event_prefix));
    webshell::AppContext context = materialise_context();
    context.page_words = kelva::page_words();
    context.dialog_words = &kelva::dialog_words();
    const auto ran = builder.run(context);
    if (!ran) kelva::fatal("error while running kelva desktop shell", ran.error().message);
    return *ran;
}
