#pragma once
// Hands work from any thread to the thread that created the queue (the UI
// thread), run in the order posted. Posting never runs a task on the posting
// thread. One window message wakes the UI thread per batch.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace webshell {

class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // False when the UI thread's window is gone and the task was dropped.
    bool post(std::function<void()> task);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drain();

    HWND window_ = nullptr; // message-only, owned by the UI thread
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false; // a wake-up message is on its way
};

} // namespace webshell
