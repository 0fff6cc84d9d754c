#pragma once
// Built-in commands that concern the calling view: window.*, webview.*,
// event.* and resources.*. Run on the loop thread.

#include "gtk/wkg_call_channel.hpp"
#include "gtk/wkg_views.hpp"

#include "webshell/outcome.hpp"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

struct ViewCaller {
    WebKitWebView* view;
    const ViewEntry* entry;
    std::string origin;
};

// nullopt when `command` is not one of these.
std::optional<Outcome> run_view_command(CallChannel& calls, const ViewCaller& caller, std::string_view command,
                                        const Json& args);

} // namespace webshell
