#include "core/main_queue.hpp"

#include "core/callback_guard.hpp"

namespace webshell {

bool MainQueue::post(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (scheduled_) return true;
    if (!schedule_wakeup()) {
        tasks_.pop_back();
        return false;
    }
    scheduled_ = true;
    return true;
}

void MainQueue::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        scheduled_ = false;
        wakeup_arrived();
    }
    // Tasks may post again; those wait for the next wake-up.
    for (auto& task : batch) guard_callback("posted task", task);
}

} // namespace webshell
