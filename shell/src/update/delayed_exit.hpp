#pragma once
// Ending the application a little after an installer has been handed off,
// so that the page still receives its answer.

#include "webshell/app_handle.hpp"

#include <chrono>

namespace kelva {

inline constexpr std::chrono::milliseconds handoff_exit_delay{900};

// Asks `app` to exit with `code` after `delay`, from a detached thread.
// `app` must outlive that thread; the application's handle lives until exit.
void exit_after(webshell::AppHandle& app, std::chrono::milliseconds delay, int code);

} // namespace kelva
