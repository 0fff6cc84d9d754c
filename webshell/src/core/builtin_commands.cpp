/*
 * Answers commands that need only the application context or their own arguments: identity
 * strings, the shell version and path arithmetic on slash-separated text. run_context_command
 * chooses by exact name; the path helpers check their arguments first and report a misfit as an
 * error outcome. Nothing here keeps state between calls.
 */
#include "webshell/builtin_commands.hpp"

#include "webshell/arguments.hpp"
#include "webshell/facilities.hpp"

#include "core/slash_paths.hpp"

#include <string>
#include <vector>

namespace webshell {
namespace {

// A pure function of one string argument `path`.
std::optional<Outcome> path_function(std::string_view command, const Json& args)
{
    auto path = take_string(args, command, "path");
    if (!path) return Outcome::error(path.error());
    if (command == "path.basename") return Outcome::result(slash_basename(*path));
    if (command == "path.dirname") return Outcome::result(slash_dirname(*path));
    // path.extname: the part of the last component from its last dot, "" when none.
    const std::string name = slash_basename(*path);
    // The dot is sought in the last component alone, so "a.b/c" gives "". A dot in first place
    // starts no extension: ".profile" gives "", "a.tar.gz" gives ".gz".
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
    // All parts are checked before any are joined, so one non-string refuses the whole call.
    std::vector<std::string> parts;
    for (const auto& part : *found) {
        if (!part.is_string())
            return Outcome::error(argument_error("path.join", "parts", "expected a non-empty array of strings"));
        parts.push_back(part.get<std::string>());
    }
    return Outcome::result(slash_join(parts));
}

} // namespace

// nullopt leaves the command unanswered for the caller to deal with; a handled name gives an
// outcome, even if that is an error.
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

// Looks through the facilities' default commands, so a name added to run_context_command is not
// known here until a facility lists it.
bool is_builtin_command(std::string_view command)
{
    for (const auto& facility : builtin_facilities())
        for (auto name : facility.default_commands)
            if (name == command) return true;
    return false;
}

} // namespace webshell
