#pragma once
// The program's commands as one table: names, the page arguments each takes,
// and the body that serves it. The dispatch and the declared Base64
// arguments are read from it.

#include "webshell/app_handle.hpp"

#include <span>
#include <string_view>

namespace kelva {

enum class ArgumentType { string, number, whole_number };

struct PageArgument {
    std::string_view key;
    ArgumentType type;
    bool required;
    bool base64 = false; // read as Base64 text, so the page API may send the bytes instead
};

struct Command {
    std::string_view name;
    std::span<const PageArgument> arguments; // in the order they are taken
    webshell::Outcome (*run)(webshell::AppHandle& app, const webshell::Json& args);
};

std::span<const Command> command_table();

} // namespace kelva
