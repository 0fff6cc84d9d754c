#pragma once
// Hands work from any thread to the thread that runs the default main context, run
// in the order posted. Posting never runs a task on the posting thread, so it is
// safe from the loop thread itself, from workers, and while no loop runs.

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace webshell {

class MainQueue {
public:
    MainQueue() = default;
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void post(std::function<void()> task);

private:
    static gboolean drain(gpointer self);

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    GSource* scheduled_ = nullptr; // the idle source that will drain tasks_, while there is one
};

} // namespace webshell
