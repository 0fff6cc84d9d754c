#pragma once

#include "webshell/app.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace kelva {

// The label that the access policy grants the commands to.
inline constexpr std::string_view main_window_label = "main";

inline constexpr const char* main_window_title =
    "\u0645\u06CC\u0632\u0650 \u0641\u0631\u0645\u0627\u0646\u0650 \u0645\u062F\u06CC\u0631\u06CC\u062A\u0650 "
    "\u0641\u0636\u0627\u06CC\u0650 \u06A9\u0627\u0631\u06CC";

// Opens the window "main" on the panel address, with the bridge script in
// every top-level document. An unparseable http address is fatal.
std::expected<void, std::string> open_main_window(webshell::App& app, const std::string& panel_url,
                                                  const std::string& title);

} // namespace kelva
