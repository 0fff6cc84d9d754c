#include "glib/main_queue.hpp"

#include "core/callback_guard.hpp"

namespace webshell {

MainQueue::~MainQueue()
{
    if (scheduled_) {
        g_source_destroy(scheduled_);
        g_source_unref(scheduled_);
    }
}

void MainQueue::post(std::function<void()> task)
{
    GSource* source = nullptr;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (scheduled_) return;
        source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, &MainQueue::drain, this, nullptr);
        scheduled_ = g_source_ref(source);
    }
    // Attached, never invoked: g_main_context_invoke would run the drain right
    // here when this thread owns or can take the context.
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

gboolean MainQueue::drain(gpointer self)
{
    auto& queue = *static_cast<MainQueue*>(self);
    std::deque<std::function<void()>> batch;
    GSource* finished = nullptr;
    {
        std::lock_guard lock(queue.mutex_);
        batch.swap(queue.tasks_);
        finished = queue.scheduled_;
        queue.scheduled_ = nullptr;
    }
    g_source_unref(finished);
    // One task that throws must not cost the others their turn.
    for (auto& task : batch) guard_callback("posted task", task);
    return G_SOURCE_REMOVE;
}

} // namespace webshell
