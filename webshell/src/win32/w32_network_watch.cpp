#include "win32/w32_network_watch.hpp"

#include <netlistmgr.h>

#include <atomic>

namespace webshell {
namespace {

// A connection of any reach counts: the page may be on the local network.
constexpr NLM_CONNECTIVITY reaching = static_cast<NLM_CONNECTIVITY>(
    NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK | NLM_CONNECTIVITY_IPV4_INTERNET |
    NLM_CONNECTIVITY_IPV6_SUBNET | NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET);

} // namespace

// The manager may call from a thread of its own: the sink only posts to the
// loop, and what it posts holds the watch's function weakly. Final, with no
// virtual destructor (the vtable is the interface's alone).
struct NetworkWatch::Sink final : INetworkListManagerEvents {
    Sink(MainQueue& queue, std::weak_ptr<std::function<void()>> connected) : queue(queue), connected(std::move(connected)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, __uuidof(INetworkListManagerEvents)) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<INetworkListManagerEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY now) override
    {
        if ((now & reaching) == 0) return S_OK;
        queue.post([connected = connected] {
            if (auto held = connected.lock()) (*held)();
        });
        return S_OK;
    }

    MainQueue& queue;
    std::weak_ptr<std::function<void()>> connected;
    std::atomic<ULONG> references{0}; // the first owner's reference makes it 1
};

Microsoft::WRL::ComPtr<IUnknown> network_list_manager()
{
    Microsoft::WRL::ComPtr<IUnknown> manager;
    if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(manager.GetAddressOf()))))
        return nullptr;
    return manager;
}

std::unique_ptr<NetworkWatch> NetworkWatch::start(IUnknown* manager, MainQueue& queue, std::function<void()> connected)
{
    if (manager == nullptr) return nullptr;
    Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
    if (FAILED(manager->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.GetAddressOf()))))
        return nullptr;
    Microsoft::WRL::ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(__uuidof(INetworkListManagerEvents), &point)) || !point) return nullptr;
    std::unique_ptr<NetworkWatch> watch(new NetworkWatch());
    watch->connected_ = std::make_shared<std::function<void()>>(std::move(connected));
    const Microsoft::WRL::ComPtr<Sink> sink(new Sink(queue, watch->connected_));
    if (FAILED(point->Advise(sink.Get(), &watch->cookie_))) return nullptr;
    watch->point_ = point;
    return watch;
}

NetworkWatch::~NetworkWatch()
{
    if (point_) point_->Unadvise(cookie_);
}

} // namespace webshell
