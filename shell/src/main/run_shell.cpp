#include "main/run_shell.hpp"

#include "main/command_dispatch.hpp"
#include "main/fatal.hpp"
#include "main/generated_context.hpp"
#include "main/main_window.hpp"
#include "main/setup_step.hpp"
#include "main/user_words.hpp"
#ifdef _WIN32
#include "main/web_runtime_missing.hpp"
#endif
#include "update/base64.hpp"
#include "update/progress.hpp"

#include "webshell/builder.hpp"
#include "webshell/errno_text.hpp"

#include <pthread.h>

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
    if (failed) kelva::fatal("unable to create thread with 8MiB stack", webshell::errno_text(failed));
    pthread_join(thread, nullptr);
    return *context;
}

} // namespace

namespace kelva {

int run_shell(const ShellExtension& extend)
{
    webshell::Builder builder;
    webshell::SetupStep setup = make_setup_step(std::string(generated::panel_url()), main_window_title);
    if (extend) setup = extend(builder, std::move(setup));
    builder.setup(std::move(setup));
    builder.dispatch(&dispatch_command);
    builder.base64_arguments(base64_arguments(), std::string(base64_skipped));
    builder.native_event_prefix(std::string(native_event_prefix));
    webshell::AppContext context = materialise_context();
    context.page_words = page_words();
    context.dialog_words = &dialog_words();
    const auto ran = builder.run(context);
#ifdef _WIN32
    if (!ran && ran.error().code == webshell::ErrorCode::web_runtime_missing) return report_missing_web_runtime();
#endif
    if (!ran) fatal("error while running kelva desktop shell", ran.error().message);
    return *ran;
}

} // namespace kelva
