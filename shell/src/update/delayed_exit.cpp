#include "update/delayed_exit.hpp"

#include <memory>
#include <system_error>

namespace kelva {

DelayedExits::~DelayedExits()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    for (auto& wait : waits_) wait.join();
}

void DelayedExits::exit_after(std::chrono::milliseconds delay, int code)
{
    std::lock_guard guard(mutex_);
    try {
        waits_.emplace_back([this, delay, code] {
            std::unique_lock lock(mutex_);
            // Under the lock: the destructor waits for an exit under way.
            if (!stop_.wait_for(lock, delay, [this] { return stopping_; })) app_.exit(code);
        });
    } catch (const std::system_error&) {
        // The installer is already running and waits for the shell to go.
        app_.exit(code);
    }
}

void exit_after(webshell::AppHandle& app, std::chrono::milliseconds delay, int code)
{
    app.state().manage(std::make_shared<DelayedExits>(app));
    app.state().get<DelayedExits>()->exit_after(delay, code);
}

} // namespace kelva
