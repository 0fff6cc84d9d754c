#pragma once
// The page API script as a window gets it.

#include "webshell/base64_arguments.hpp"
#include "webshell/page_names.hpp"

#include <string>

namespace webshell {

// How a window's engine hands a frame its event stream: one endless response,
// or whole answers to polls where responses must be complete when handed over.
enum class StreamDelivery { streamed, polled };

// The script with the application's names, its Base64 arguments, the white
// space its decoder skips and the stream delivery filled in.
std::string page_api_source(const PageNames& names, const Base64Arguments& declared, std::string_view skipped,
                            StreamDelivery delivery);

} // namespace webshell
