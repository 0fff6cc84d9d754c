/*
 * Decides what becomes of a navigation or a new window: the engine keeps it, it is dropped, or its
 * address goes to the system. Both routes read the address, settle the runtime's event first, and
 * then pass through hand_outside, which demands a user gesture and an admitted scheme.
 */
#include "win32/wv2_links.hpp"

#include "core/link_schemes.hpp"
#include "webshell/wide_text_win32.hpp"

#include <shellapi.h>

namespace webshell {
namespace {

template <class Args>
bool user_initiated(Args* args)
{
    BOOL initiated = FALSE;
    // A failed query counts as not asked for by the user.
    return SUCCEEDED(args->get_IsUserInitiated(&initiated)) && initiated;
}

template <class Args>
std::string uri_of(Args* args)
{
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri))) return {};
    return narrow(take_com_string(uri));
}

void hand_outside(const OutsideOpener& open, const std::string& uri, bool initiated)
{
    if (initiated && may_open_outside(uri)) open(wide(uri));
}

} // namespace

void open_with_system(const std::wstring& uri)
{
    ShellExecuteW(nullptr, L"open", uri.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool may_open_outside(std::string_view uri)
{
    // A list of what is admitted: a scheme not named here is refused.
    const std::string scheme = uri_scheme(uri);
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

HRESULT route_navigation(std::string_view asset_scheme, const OutsideOpener& open,
                         ICoreWebView2NavigationStartingEventArgs* args)
{
    const std::string uri = uri_of(args);
    if (engine_shows(uri, asset_scheme)) return S_OK;
    // Cancelled whether or not the address is then handed outside, so the current page stays.
    args->put_Cancel(TRUE);
    hand_outside(open, uri, user_initiated(args));
    return S_OK;
}

HRESULT route_new_window(std::string_view asset_scheme, const OutsideOpener& open,
                         ICoreWebView2NewWindowRequestedEventArgs* args)
{
    const std::string uri = uri_of(args);
    ComPtr<ICoreWebView2WindowFeatures> features;
    BOOL has_position = FALSE, has_size = FALSE;
    if (SUCCEEDED(args->get_WindowFeatures(&features)) && features) {
        features->get_HasPosition(&has_position);
        features->get_HasSize(&has_size);
    }
    // A script's popup with features: the runtime's own window, which keeps
    // window.opener for a sign-in flow; it gets none of the page API.
    if (is_web_address(uri) && (has_position || has_size)) return S_OK;
    args->put_Handled(TRUE);
    // An address the engine shows but which is no web address gets neither a window nor the
    // system's handler.
    if (!is_web_address(uri) && engine_shows(uri, asset_scheme)) return S_OK;
    hand_outside(open, uri, user_initiated(args));
    return S_OK;
}

} // namespace webshell
