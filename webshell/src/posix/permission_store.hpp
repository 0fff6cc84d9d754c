#pragma once
// The user's answers to pages' permission questions, kept in the
// application's data directory across runs.

#include "core/page_permissions.hpp"

#include <string_view>

namespace webshell {

// Empty when nothing (or nothing sound) is kept.
PermissionMemory stored_permissions(std::string_view identifier);
// Best effort: answers that cannot be kept are asked again next run.
void store_permissions(std::string_view identifier, const PermissionMemory& memory);

} // namespace webshell
