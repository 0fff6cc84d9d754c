#pragma once
// The handler types of a view's navigation events, for every part of the
// binding that follows navigations (guards, recovery, the close question).

#include "win32/wv2_com.hpp"

namespace webshell {

using NavigationStarting = Callback<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted = Callback<ICoreWebView2NavigationCompletedEventHandler,
                                     IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                     ICoreWebView2NavigationCompletedEventArgs*>;

} // namespace webshell
