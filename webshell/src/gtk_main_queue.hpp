#pragma once
// Hands work from any thread to the loop thread, run in the order posted.

#include <deque>
#include <functional>
#include <mutex>

namespace webshell {

class MainQueue {
public:
    void post(std::function<void()> task);

private:
    static int drain(void* self);

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
};

} // namespace webshell
