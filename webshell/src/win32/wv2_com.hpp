#pragma once
// Small COM helpers of the binding: one reference-counted object for each
// completion or event handler the runtime calls, and strings handed out the
// way COM callers free them.
//
// GCC lays out a class's vtable in declaration order after IUnknown's three
// slots, as the runtime expects; a virtual destructor would add two slots, so
// none of these classes has one (they are final and delete themselves).

#include <WebView2.h>
#include <wrl/client.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace webshell {

using Microsoft::WRL::ComPtr;

// Takes over the one reference of a new object (or of an out-pointer's
// result): mingw's ComPtr::Attach adds a reference, the SDK's does not, so
// Attach would leak the object with everything it holds.
template <class T>
ComPtr<T> adopt(T* made)
{
    ComPtr<T> owner;
    *owner.ReleaseAndGetAddressOf() = made;
    return owner;
}

// A copy of `text` in memory from CoTaskMemAlloc, as a caller of a COM getter frees it.
inline LPWSTR com_string(const std::wstring& text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

// A COM string received from the runtime, freed once read.
inline std::wstring take_com_string(LPWSTR text)
{
    std::wstring copy = text != nullptr ? std::wstring(text) : std::wstring();
    CoTaskMemFree(text);
    return copy;
}

// A handler interface with one Invoke(A, B) method, served by a function.
// Exceptions never leave Invoke: they would cross the runtime's frames.
template <class Interface, const IID& interface_id, class A, class B>
class Callback final : public Interface {
public:
    using Function = std::function<HRESULT(A, B)>;

    static ComPtr<Interface> make(Function function)
    {
        return adopt<Interface>(new Callback(std::move(function)));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, interface_id) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override
    {
        try {
            return function_(a, b);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    explicit Callback(Function function) : function_(std::move(function)) {}
    ~Callback() = default;

    std::atomic<ULONG> references_{1};
    Function function_;
};

} // namespace webshell
