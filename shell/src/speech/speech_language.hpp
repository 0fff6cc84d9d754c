#pragma once

#include <string_view>

namespace kelva {

// The part of a language tag before its first "-" or "_" ("fa-IR" -> "fa"); may be empty.
std::string_view primary_language(std::string_view lang);

} // namespace kelva
