#pragma once
// The page API script as a window gets it.

#include "webshell/base64_arguments.hpp"

#include <string>

namespace webshell {

// The script with the application's Base64 arguments filled in.
std::string page_api_source(const Base64Arguments& declared);

} // namespace webshell
