#pragma once
// What the user is told when the system's web view is not installed.

#include <string>
#include <string_view>

namespace kelva {

// Where the runtime comes from.
inline constexpr std::string_view web_runtime_address = "https://developer.microsoft.com/microsoft-edge/webview2/";

// The notice in Persian, then English, each naming the address.
std::string web_runtime_missing_text();

// Shows the notice in a message box and on standard error; the exit code, 1.
int report_missing_web_runtime();

} // namespace kelva
