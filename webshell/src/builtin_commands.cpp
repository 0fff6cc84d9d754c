/*
 * Answers commands that need only the application context or their own arguments: the
 * application's identity, the shell version, and path arithmetic done by GLib. run_context_command
 * chooses by exact name and hands the path commands to helpers, which turn bad arguments into
 * error outcomes. GLib returns heap strings, so each result is copied into a std::string before
 * g_free releases it. is_builtin_command stands apart: it consults the facility tables, not the
 * branches here.
 */
#include "webshell/builtin_commands.hpp"

#include "webshell/arguments.hpp"
#include "webshell/facilities.hpp"

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

namespace webshell {
namespace {

using GCharPtr = std::unique_ptr<char, decltype(&g_free)>;

// Takes ownership of `owned`, which must not be null, since a std::string cannot be built from a
// null pointer.
Outcome text_result(char* owned)
{
    GCharPtr text(owned, g_free);
    return Outcome::result(std::string(text.get()));
}

// A pure function of one string argument `path`.
std::optional<Outcome> path_function(std::string_view command, const Json& args)
{
    auto path = take_string(args, command, "path");
    if (!path) return Outcome::error(path.error());
    if (command == "path.basename") return text_result(g_path_get_basename(path->c_str()));
    if (command == "path.dirname") return text_result(g_path_get_dirname(path->c_str()));
    // path.extname: the part of the last component from its last dot, "" when none.
    GCharPtr base(g_path_get_basename(path->c_str()), g_free);
    const std::string name(base.get());
    // A name whose last dot is its first character has no extension: "a.tar.gz" gives ".gz",
    // ".profile" gives "".
    const auto dot = name.rfind('.');
    return Outcome::result(dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot));
}

std::optional<Outcome> path_join(const Json& args)
{
    auto found = args.find("parts");
    if (found == args.end())
        return Outcome::error(missing_key_error("path.join", "parts"));
    if (!found->is_array() || found->empty())
        return Outcome::error(argument_error("path.join", "parts", "expected a non-empty array of strings"));
    std::vector<std::string> parts;
    for (const auto& part : *found) {
        if (!part.is_string())
            return Outcome::error(argument_error("path.join", "parts", "expected a non-empty array of strings"));
        parts.push_back(part.get<std::string>());
    }
    // The pointers lead into `parts`, so they are taken once it has stopped growing; GLib finds
    // the end of the array by the final null.
    std::vector<char*> pointers;
    for (auto& part : parts) pointers.push_back(part.data());
    pointers.push_back(nullptr);
    return text_result(g_build_filenamev(pointers.data()));
}

} // namespace

// nullopt means the name is not handled here, unlike an error outcome, which answers a handled
// name.
std::optional<Outcome> run_context_command(const AppContext& context, std::string_view command, const Json& args)
{
    if (command == "app.name") return Outcome::result(std::string(context.identity.name));
    if (command == "app.version") return Outcome::result(std::string(context.identity.version));
    if (command == "app.identifier") return Outcome::result(std::string(context.identity.identifier));
    if (command == "app.shell_version") return Outcome::result(std::string(shell_version));
    if (command == "path.join") return path_join(args);
    if (command == "path.basename" || command == "path.dirname" || command == "path.extname")
        return path_function(command, args);
    return std::nullopt;
}

bool is_builtin_command(std::string_view command)
{
    for (const auto& facility : builtin_facilities())
        for (auto name : facility.default_commands)
            if (name == command) return true;
    return false;
}

} // namespace webshell
