#pragma once
// Hands work from any thread to the thread that runs the event loop, run in
// the order posted. Posting never runs a task on the posting thread, so it is
// safe from the loop thread itself, from workers, and while no loop runs. A
// task that throws costs the others of its batch nothing.
//
// The queue is the same on every system; how the loop thread is woken is the
// backend's (glib/glib_main_queue.cpp, win32/w32_main_queue.cpp).

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace webshell {

class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // False when the loop's thread can no longer be woken and the task was dropped.
    bool post(std::function<void()> task);

private:
    struct Wakeup; // the backend's state for waking the loop thread

    // The backend's, called with mutex_ held: ask the loop thread to call
    // drain() once (false when it cannot), and forget a wake-up that came.
    bool schedule_wakeup();
    void wakeup_arrived();
    void drain();

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false; // a wake-up is on its way
    std::unique_ptr<Wakeup> wakeup_;
};

} // namespace webshell
