#pragma once
// The layer's two schemes, in every backend: embedded assets and page calls.

#include <string_view>

namespace webshell {

inline constexpr const char* asset_scheme = "kelva-app";
inline constexpr const char* call_scheme = "kelva-ipc";
inline constexpr std::string_view asset_origin = "kelva-app://localhost";
inline constexpr std::string_view call_address_prefix = "kelva-ipc://localhost/";

} // namespace webshell
