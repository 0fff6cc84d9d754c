/*
 * Plays the event source for code that follows connectivity: the container is asked for the point
 * of INetworkListManagerEvents, a sink is advised there, and the cookie later ends the connection.
 * In between, a test calls change, which reaches the sink on the calling thread before it returns.
 * Both objects belong to the test and not to their reference counts, so they must outlive the
 * pointers they hand out.
 */
#pragma once
// A stand-in for the system's network list manager: its connection point for
// connectivity events, advised and called as the system does (the sink asked
// for the events interface, then called through it).

#include <netlistmgr.h>
#include <olectl.h>
#include <ocidl.h>
#include <wrl/client.h>

namespace kelva::test {

class FakeConnectivityPoint final : public IConnectionPoint {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IConnectionPoint) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<IConnectionPoint*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers: Release never deletes, so the object can be a local or a member, and
    // QueryInterface has no count to raise.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* id) override
    {
        *id = __uuidof(INetworkListManagerEvents);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    // Holds one sink at a time: a further Advise releases the earlier sink and gives the same
    // cookie, 7. The reference that QueryInterface returns is the one kept in events.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (refuse_advice) return CONNECT_E_CANNOTCONNECT;
        if (FAILED(sink->QueryInterface(__uuidof(INetworkListManagerEvents),
                                        reinterpret_cast<void**>(events.ReleaseAndGetAddressOf()))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 7;
        return S_OK;
    }
    // Needs the cookie from Advise and a sink still held. A second call for the same connection is
    // refused and not counted, so unadvised counts just the connections really ended.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie != 7 || !events) return CONNECT_E_NOCONNECTION;
        events.Reset();
        ++unadvised;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // The system's report of a change.
    void change(NLM_CONNECTIVITY now)
    {
        // Without a sink, before Advise or after Unadvise, a report goes nowhere.
        if (events) events->ConnectivityChanged(now);
    }

    Microsoft::WRL::ComPtr<INetworkListManagerEvents> events;
    bool refuse_advice = false;
    int unadvised = 0;
};

class FakeNetworkList final : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IConnectionPointContainer) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<IConnectionPointContainer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID id, IConnectionPoint** found) override
    {
        if (!IsEqualIID(id, __uuidof(INetworkListManagerEvents))) {
            *found = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *found = &point;
        return S_OK;
    }

    // Held by value, so a point returned by FindConnectionPoint is valid only as long as this
    // container.
    FakeConnectivityPoint point;
};

} // namespace kelva::test
