/*
 * Sets environment variables for the engine and remembers their names, so that programs launched
 * later get the environment without them. Variables that were already set are neither changed nor
 * recorded, and so are passed on.
 */
#include "webshell/launch_environment.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace webshell {
namespace {

std::vector<std::string>& added_names()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

void add_engine_environment(const char* name, const char* value)
{
    // A variable set to an empty value counts as set and is left alone.
    if (std::getenv(name) || ::setenv(name, value, 0) != 0) return;
    added_names().emplace_back(name);
}

const std::vector<std::string>& added_engine_environment() { return added_names(); }

std::vector<std::string> environment_for_launched_programs()
{
    const auto& added = added_names();
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::find(added.begin(), added.end(), name) == added.end()) entries.emplace_back(text);
    }
    return entries;
}

} // namespace webshell
