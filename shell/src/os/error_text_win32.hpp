#pragma once

#include <string>

namespace kelva {

// The system's text for a Win32 error code (GetLastError and the like), without its line end.
std::string windows_error_text(unsigned long code);

} // namespace kelva
