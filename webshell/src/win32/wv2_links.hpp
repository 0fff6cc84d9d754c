#pragma once
// Where links lead, as on Linux: a web address the page opens in a new window
// goes to the user's browser, never into the shell; a popup opened from
// script with window features (a sign-in window) opens, and keeps its opener;
// an address the engine cannot show (mailto:, tel:) goes to the system's
// handler and the page stays. Only on the user's word, and on Windows only
// for web, mail and telephone addresses: the system's other protocol
// handlers include programs a page must not reach.

#include "win32/wv2_com.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace webshell {

// Hands an address to the system; the binding's is ShellExecuteW's "open".
using OutsideOpener = std::function<void(const std::wstring& uri)>;

void open_with_system(const std::wstring& uri);

// Whether the system may be handed `uri` (http, https, mailto, tel).
bool may_open_outside(std::string_view uri);

// Top-level navigations: cancels one to an address the engine cannot show,
// handing it outside when the user asked.
HRESULT route_navigation(std::string_view asset_scheme, const OutsideOpener& open,
                         ICoreWebView2NavigationStartingEventArgs* args);

// New windows: handled (no window) unless it is a popup with window features.
HRESULT route_new_window(std::string_view asset_scheme, const OutsideOpener& open,
                         ICoreWebView2NewWindowRequestedEventArgs* args);

} // namespace webshell
