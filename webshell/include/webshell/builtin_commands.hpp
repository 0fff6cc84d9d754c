#pragma once
// Built-in commands that need only the application context: app.* and path.*.

#include "webshell/app_context.hpp"
#include "webshell/outcome.hpp"

#include <optional>
#include <string_view>

namespace webshell {

inline constexpr std::string_view shell_version = "1.0.0";

// nullopt when `command` is not one of these.
std::optional<Outcome> run_context_command(const AppContext& context, std::string_view command, const Json& args);

// Whether `command` belongs to a built-in facility.
bool is_builtin_command(std::string_view command);

} // namespace webshell
