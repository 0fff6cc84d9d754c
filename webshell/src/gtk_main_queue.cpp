/*
 * Collects tasks under a mutex and runs them in batches on the default main context.
 */
#include "gtk_main_queue.hpp"

#include <glib.h>

namespace webshell {

void MainQueue::post(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        scheduled_ = true;
        g_main_context_invoke(nullptr, &MainQueue::drain, this);
    }
}

int MainQueue::drain(void* self)
{
    auto& queue = *static_cast<MainQueue*>(self);
    std::deque<std::function<void()>> batch;
    {
        // Taking the batch and clearing the flag under one lock makes a later post schedule
        // another drain.
        std::lock_guard lock(queue.mutex_);
        batch.swap(queue.tasks_);
        queue.scheduled_ = false;
    }
    for (auto& task : batch) task();
    return G_SOURCE_REMOVE;
}

} // namespace webshell
