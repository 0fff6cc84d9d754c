#pragma once

#include "webshell/builder.hpp"

#include <functional>

namespace kelva {

// What a build of the shell adds to it (the benchmark's build: its stamps): gets
// the Builder and the shell's setup step, gives back the step to run instead.
using ShellExtension = std::function<webshell::SetupStep(webshell::Builder&, webshell::SetupStep)>;

// The shell's start-up: its commands, its main window and its context, run to
// the end of the loop; comes back with the exit code.
int run_shell(const ShellExtension& extend = {});

} // namespace kelva
