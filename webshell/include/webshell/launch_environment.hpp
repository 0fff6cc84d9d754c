#pragma once
// Variables the web-view layer sets for the web engine's own processes, which
// inherit them, kept out of the programs the application starts.

#include <string>
#include <vector>

namespace webshell {

// Sets `name` to `value` unless the user's environment has it already (theirs
// wins and is passed on). Only before any thread starts: the environment is
// not safe to change while other threads may read it.
void add_engine_environment(const char* name, const char* value);

// The names add_engine_environment set.
const std::vector<std::string>& added_engine_environment();

// The "NAME=value" entries of the environment without those names: what a
// program the application starts gets.
std::vector<std::string> environment_for_launched_programs();

} // namespace webshell
