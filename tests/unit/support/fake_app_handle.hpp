#pragma once
// An application handle for command tests: records what commands ask of it.

#include "webshell/app_handle.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace support {

class FakeAppHandle : public webshell::AppHandle {
public:
    struct Emitted {
        std::string event;
        webshell::Json payload;
    };
    struct ExitCall {
        int code;
        std::chrono::steady_clock::time_point at;
    };

    // Runs inside emit(), on the emitting thread; set before the code under test runs.
    std::function<void(std::string_view event, const webshell::Json& payload)> on_emit;
    // Makes emit() throw after recording, like a listener that fails.
    bool emit_throws = false;

    void emit(std::string_view event, const webshell::Json& payload) override
    {
        {
            std::lock_guard guard(mutex_);
            emitted_.push_back({std::string(event), payload});
        }
        if (on_emit) on_emit(event, payload);
        if (emit_throws) throw std::runtime_error("listener failed");
    }

    // Notifies under the lock: the waiting test may destroy this fake as soon as it
    // sees the call, while the delayed exit's thread would still be inside notify_all.
    void exit(int code) override
    {
        std::lock_guard guard(mutex_);
        exits_.push_back({code, std::chrono::steady_clock::now()});
        exited_.notify_all();
    }

    webshell::ManagedState& state() override { return state_; }

    std::vector<Emitted> emitted() const
    {
        std::lock_guard guard(mutex_);
        return emitted_;
    }

    std::vector<ExitCall> exits() const
    {
        std::lock_guard guard(mutex_);
        return exits_;
    }

    // True as soon as exit() has been called `count` times, false when `timeout` passes first.
    bool wait_for_exits(std::size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock guard(mutex_);
        return exited_.wait_for(guard, timeout, [this, count] { return exits_.size() >= count; });
    }
    bool wait_for_exit(std::chrono::milliseconds timeout) const { return wait_for_exits(1, timeout); }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable exited_;
    std::vector<Emitted> emitted_;
    std::vector<ExitCall> exits_;
    webshell::ManagedState state_;
};

} // namespace support
