#pragma once
// The engine's sandbox leaves a folder per web process, named
// webkit-<pid>-<n>, in <runtime dir>/.flatpak (the runtime dir falls back to
// ~/.cache). Those of processes that no longer run are ours to remove.

#include <functional>
#include <string_view>

namespace webshell {

// Removes, under `flatpak_dir`, the folders named webkit-<pid>-<n> of this
// user whose pid `alive` says is gone, with what is in them. Symbolic links
// are never followed; any other name is left alone. Returns how many went.
int remove_sandbox_leftovers(const char* flatpak_dir, const std::function<bool(long pid)>& alive);

// The same, in the user's own runtime directory, with pids checked by kill(2).
void remove_own_sandbox_leftovers(const char* runtime_dir);

// At the end of a run: this process's folders as well, its web processes
// ending with it (the engine removes none itself, not even a crashed one's).
void remove_own_sandbox_folders(const char* runtime_dir);

} // namespace webshell
