#pragma once
// The one dispatch of the program's six commands: name matching, argument
// taking in table order, and the call of the command's body.

#include "webshell/app_handle.hpp"
#include "webshell/base64_arguments.hpp"

#include <optional>
#include <string_view>

namespace kelva {

// The arguments that the commands read as Base64.
webshell::Base64Arguments base64_arguments();

// nullopt when `name` is not one of the six; the arguments are then untouched.
std::optional<webshell::Outcome> dispatch_command(webshell::AppHandle& app, std::string_view name,
                                                  const webshell::Json& args);

} // namespace kelva
