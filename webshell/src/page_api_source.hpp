#pragma once
// The page API script as a window gets it.

#include "webshell/base64_arguments.hpp"

#include <string>

namespace webshell {

// The script with the application's Base64 arguments and the white space its
// decoder skips filled in.
std::string page_api_source(const Base64Arguments& declared, std::string_view skipped);

} // namespace webshell
