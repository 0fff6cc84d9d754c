#pragma once
// The system's word that the network is back: the Network List Manager's
// connectivity events. Where the manager cannot be made or advised, nothing
// is told and the error page's timed retries remain.

#include "core/main_queue.hpp"

#include <ocidl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>

namespace webshell {

// The system's manager, or null where it cannot be made; on this thread's apartment.
Microsoft::WRL::ComPtr<IUnknown> network_list_manager();

class NetworkWatch {
public:
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    // Calls `connected` on the loop thread of `queue` each time `manager`
    // (through its connection point for connectivity events) reports a
    // connection; null when `manager` is null or refuses the sink.
    static std::unique_ptr<NetworkWatch> start(IUnknown* manager, MainQueue& queue, std::function<void()> connected);

    struct Sink;

private:
    NetworkWatch() = default;
    Microsoft::WRL::ComPtr<IConnectionPoint> point_;
    unsigned long cookie_ = 0;
    std::shared_ptr<std::function<void()>> connected_;
};

} // namespace webshell
