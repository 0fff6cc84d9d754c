#pragma once
// The floor's raw custom-scheme endpoint: POST bodies answered or appended to
// one file, with no judging, parsing or framing.

#include <webkit2/webkit2.h>

#include <string>

inline constexpr const char* raw_scheme = "bench-raw";

// Registers the scheme on `context`; appended bodies go to `file_path`.
void register_raw_endpoint(WebKitWebContext* context, std::string file_path);
