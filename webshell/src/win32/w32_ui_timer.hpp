#pragma once
// Runs a task once on the calling thread's message loop after a delay.

#include <windows.h>

#include <functional>

namespace webshell {

// False when the system gave no timer; the task is dropped then.
bool run_later(UINT milliseconds, std::function<void()> task);

} // namespace webshell
