#pragma once
// Starting outside programs: an argument list, never a command interpreter (a
// file the kernel will not run is not handed to /bin/sh either);
// no open descriptor of ours leaks into the child.

#include <optional>
#include <string>
#include <vector>

namespace kelva {

enum class ChildOutput { inherit, null_device };

struct ChildSpec {
    std::vector<std::string> argv; // argv[0] is a path, or a bare name looked up on PATH
    ChildOutput output = ChildOutput::inherit; // standard output and standard error
    // Windows only: a program whose manifest asks for administrator rights is
    // started through the system's consent prompt (its output then goes where
    // the system puts it). Ignored elsewhere.
    bool elevate_when_required = false;
};

// Runs the child to its end. Returns its exit code, or nullopt when it could
// not be started or did not exit normally.
std::optional<int> run_and_wait(const ChildSpec& spec);

// Starts the child and lets it go: it is never waited for and never becomes a
// zombie of ours. Returns the system's description of a failed start.
std::optional<std::string> start_detached(const ChildSpec& spec);

} // namespace kelva
