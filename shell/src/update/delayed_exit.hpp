#pragma once
// Ending the application a little after an installer has been handed off,
// so that the page still receives its answer.

#include "webshell/app_handle.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelva {

inline constexpr std::chrono::milliseconds handoff_exit_delay{900};

// The waits for delayed exits. It lives in the application's managed state,
// which the layer lets go while the handle still works: a wait that has not
// ended by then is dropped and never calls a handle that is gone.
class DelayedExits {
public:
    explicit DelayedExits(webshell::AppHandle& app) : app_(app) {}
    ~DelayedExits();
    DelayedExits(const DelayedExits&) = delete;
    DelayedExits& operator=(const DelayedExits&) = delete;

    void exit_after(std::chrono::milliseconds delay, int code);

private:
    webshell::AppHandle& app_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::vector<std::thread> waits_;
};

// Asks `app` to exit with `code` after `delay`, through its DelayedExits.
void exit_after(webshell::AppHandle& app, std::chrono::milliseconds delay, int code);

} // namespace kelva
