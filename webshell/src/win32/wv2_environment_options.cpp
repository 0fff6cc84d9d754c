/*
 * Builds the COM options object that is handed over when a WebView2 environment is created.
 * make_environment_options wraps each scheme entry in a CustomScheme and gives the list to one
 * EnvironmentOptions. The caller reads both through COM getters, so text and arrays go out as
 * fresh allocations which the receiver frees. Both classes take their lifetime from Counted, which
 * starts at one reference and deletes the object when the last is released.
 */
#include "win32/wv2_environment_options.hpp"

#include <atomic>

namespace webshell {
namespace {

// Reference counting shared by the two classes below.
template <class Self>
class Counted {
public:
    ULONG add_ref() { return ++references_; }
    // The count left is kept in a local because the object may be gone by the time it is returned.
    // The atomic decrement gives zero to exactly one caller, so two threads releasing together
    // cannot both delete.
    ULONG release()
    {
        const ULONG left = --references_;
        // Counted has no virtual destructor, so the cast to Self is what runs the right one.
        // Self's destructor is private and reachable here through its friend declaration.
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

private:
    // A new object already counts its creator, so the first owner must take over this reference
    // and not add another, or the count never returns to zero.
    std::atomic<ULONG> references_{1};
};

// A null value is replaced before the assignment, since assigning a null pointer to a wstring is
// undefined.
HRESULT put_string(std::wstring& field, LPCWSTR value)
{
    field = value != nullptr ? value : L"";
    return S_OK;
}

// Hands out a copy the caller owns, so a later put_string cannot change text already given away. A
// null copy means the allocation failed.
HRESULT get_string(const std::wstring& field, LPWSTR* value)
{
    if (value == nullptr) return E_POINTER;
    *value = com_string(field);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

// One custom scheme as the runtime sees it. The scheme name is fixed at construction; the origins
// and both flags can be replaced through the setters.
class CustomScheme final : public ICoreWebView2CustomSchemeRegistration, Counted<CustomScheme> {
public:
    explicit CustomScheme(SchemeRegistration registration) : registration_(std::move(registration)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_ICoreWebView2CustomSchemeRegistration) || IsEqualIID(id, IID_IUnknown)) {
            *object = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return get_string(registration_.scheme, name); }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override
    {
        if (secure == nullptr) return E_POINTER;
        *secure = treat_as_secure_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL secure) override
    {
        treat_as_secure_ = secure;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override
    {
        // Both outputs are cleared before anything can fail, so an error leaves a count of 0 and a
        // null array, never a half-filled one.
        if (count == nullptr || origins == nullptr) return E_POINTER;
        *count = 0;
        *origins = nullptr;
        const auto& allowed = registration_.allowed_origins;
        // No origins is a success with nothing allocated.
        if (allowed.empty()) return S_OK;
        // The array and its strings come from the COM allocator because the caller frees them,
        // across a module boundary, with CoTaskMemFree.
        auto* array = static_cast<LPWSTR*>(CoTaskMemAlloc(allowed.size() * sizeof(LPWSTR)));
        if (array == nullptr) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            array[i] = com_string(allowed[i]);
            if (array[i] == nullptr) {
                // Undoes what was built so far: if the copy at index 2 fails, strings 0 and 1 are
                // freed, then the array.
                for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(array[j]);
                CoTaskMemFree(array);
                return E_OUTOFMEMORY;
            }
        }
        *count = static_cast<UINT32>(allowed.size());
        *origins = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override
    {
        // Null is accepted only with a count of 0; that is an empty range and clears the list.
        if (count > 0 && origins == nullptr) return E_INVALIDARG;
        registration_.allowed_origins.assign(origins, origins + count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override
    {
        if (has == nullptr) return E_POINTER;
        *has = has_authority_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL has) override
    {
        has_authority_ = has;
        return S_OK;
    }

private:
    // Lets Counted reach the private destructor; nothing else can delete the object or place it on
    // the stack.
    friend class Counted<CustomScheme>;
    ~CustomScheme() = default;

    SchemeRegistration registration_;
    // Both flags start as TRUE, which gives each registration its secure origin and authority
    // without a setter call.
    BOOL treat_as_secure_ = TRUE;
    BOOL has_authority_ = TRUE;
};

// The options object itself, offering two interfaces with one shared count. Each interface brings
// its own IUnknown base, so QueryInterface must choose a side explicitly.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4,
                                 Counted<EnvironmentOptions> {
public:
    EnvironmentOptions(std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes, std::wstring target_version)
        : schemes_(std::move(schemes)), target_version_(std::move(target_version))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        // IUnknown is answered through the same base every time, because COM compares IUnknown
        // pointers to tell whether two interfaces belong to one object.
        if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions) || IsEqualIID(id, IID_IUnknown))
            *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions4))
            *object = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Serves both successful branches; the unknown interface has already returned without a
        // reference.
        add_ref();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override
    {
        return get_string(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override
    {
        return put_string(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get_string(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put_string(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override
    {
        return get_string(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override
    {
        return put_string(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override
    {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    // Single sign-on cannot be switched on: the getter reports FALSE and the setter refuses
    // instead of ignoring the value.
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                           ICoreWebView2CustomSchemeRegistration*** schemes) override
    {
        if (count == nullptr || schemes == nullptr) return E_POINTER;
        *count = 0;
        *schemes = nullptr;
        if (schemes_.empty()) return S_OK;
        auto* array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (array == nullptr) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < schemes_.size(); ++i) {
            array[i] = schemes_[i].Get();
            // The caller receives one reference per entry and releases each. The vector keeps its
            // own, so the registrations outlive the returned array.
            array[i]->AddRef();
        }
        *count = static_cast<UINT32>(schemes_.size());
        *schemes = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count,
                                                           ICoreWebView2CustomSchemeRegistration** schemes) override
    {
        if (count > 0 && schemes == nullptr) return E_INVALIDARG;
        schemes_.assign(schemes, schemes + count);
        return S_OK;
    }

private:
    friend class Counted<EnvironmentOptions>;
    ~EnvironmentOptions() = default;

    std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
    std::wstring target_version_;
    std::wstring arguments_;
    std::wstring language_;
};

} // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::vector<SchemeRegistration> schemes,
                                                                 std::wstring target_version)
{
    std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> registrations;
    for (auto& scheme : schemes) {
        // Each registration is born with one reference, which the pointer in the vector takes
        // over.
        registrations.push_back(adopt<ICoreWebView2CustomSchemeRegistration>(new CustomScheme(std::move(scheme))));
    }
    // The cast selects the first of the two interface bases, the one the runtime's entry point
    // accepts; the other is reached through QueryInterface.
    return adopt(static_cast<ICoreWebView2EnvironmentOptions*>(
        new EnvironmentOptions(std::move(registrations), std::move(target_version))));
}

} // namespace webshell
