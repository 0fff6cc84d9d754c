#pragma once
// The system's description of an errno value, as the page and the start-up
// messages get it. Thread-safe, unlike strerror.

#include <string>
#include <system_error>

namespace kelva {

inline std::string system_error_text(int error) { return std::generic_category().message(error); }

} // namespace kelva
