#pragma once
// The system's description of an errno value, as pages, start-up messages and
// build errors get it. Thread-safe, unlike strerror.

#include <string>
#include <system_error>

namespace webshell {

inline std::string errno_text(int error) { return std::generic_category().message(error); }

} // namespace webshell
