#pragma once
// Why the layer could not do what it was asked: a code a program can act on
// and a message for people.

#include <string>

namespace webshell {

enum class ErrorCode {
    invalid_page_names, // the context's scheme or global names cannot serve
    no_display,         // the windowing system could not be reached
    web_runtime_missing, // the system's web view is not installed
    setup_failed,       // the application's setup step refused
    platform_failure,   // a system call the layer needs failed
};

struct Error {
    ErrorCode code;
    std::string message;
};

} // namespace webshell
