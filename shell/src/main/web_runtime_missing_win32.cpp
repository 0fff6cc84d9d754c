#include "main/web_runtime_missing.hpp"

#include "main/main_window.hpp"

#include "webshell/wide_text_win32.hpp"

#include <windows.h>

#include <cstdio>

namespace kelva {
namespace {

// Right-to-left embedding around the Persian paragraph, so that it reads as
// Persian inside a box laid out left to right for the English one.
constexpr std::string_view persian =
    "\u202B\u0628\u0631\u0627\u06CC \u0627\u062C\u0631\u0627\u06CC \u0627\u06CC\u0646 "
    "\u0628\u0631\u0646\u0627\u0645\u0647\u060C WebView2 Runtime "
    "\u0645\u0627\u06CC\u06A9\u0631\u0648\u0633\u0627\u0641\u062A \u0644\u0627\u0632\u0645 "
    "\u0627\u0633\u062A. \u0622\u0646 \u0631\u0627 \u0627\u0632 \u0627\u06CC\u0646 "
    "\u0646\u0634\u0627\u0646\u06CC \u0628\u06AF\u06CC\u0631\u06CC\u062F \u0648 \u0646\u0635\u0628 "
    "\u06A9\u0646\u06CC\u062F:\u202C";
constexpr std::string_view english = "This program needs the WebView2 Runtime from Microsoft. Get it and install it from:";

} // namespace

std::string web_runtime_missing_text()
{
    const std::string address(web_runtime_address);
    return std::string(persian) + "\n" + address + "\n\n" + std::string(english) + "\n" + address + "\n";
}

int report_missing_web_runtime()
{
    const std::string text = web_runtime_missing_text();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    MessageBoxW(nullptr, webshell::wide(text).c_str(), webshell::wide(main_window_title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
}

} // namespace kelva
