#pragma once
// The origins the runtime lets reach the call scheme, from the policy: the
// embedded assets' origin and every remote pattern (subdomain patterns with
// the registration's "*" wildcard). Only a first gate: the call gate still
// judges every call.

#include "webshell/page_names.hpp"
#include "webshell/policy.hpp"

#include <string>
#include <vector>

namespace webshell {

std::vector<std::string> call_scheme_origins(const Policy& policy, const PageNames& names);

} // namespace webshell
