#pragma once
// A second application on the web-view layer, with names of its own: one
// window showing its embedded page, which calls the one command `greet`.

#include "webshell/app_context.hpp"
#include "webshell/builder.hpp"

namespace greeter {

// The page API as window.greeterHost; assets at greeter-app://localhost/,
// calls to greeter-call://localhost/<command>.
inline constexpr webshell::PageNames page_names{"greeterHost", "greeter-app", "greeter-call"};

// The policy grants `greet`, and nothing else, to the embedded pages of the
// window `main`: every other command and every other origin is refused.
const webshell::AppContext& app_context();

// `greet {name: string}` answers "Hello, <name>!".
std::optional<webshell::Outcome> dispatch(webshell::AppHandle& app, std::string_view command, const webshell::Json& args);

// Opens the window on the embedded page.
std::expected<void, std::string> open_window(webshell::App& app);

} // namespace greeter
