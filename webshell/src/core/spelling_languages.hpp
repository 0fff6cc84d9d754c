#pragma once
// The languages whose spelling the engine checks in text fields.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace webshell {

// The user's languages (locale names as the C library gives them, most wanted
// first: "fa_IR.UTF-8", "en", "C") as dictionary names ("fa_IR", "en"), then
// Persian and English. The engine leaves out those with no dictionary installed.
std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names);

} // namespace webshell
