#pragma once
// Whether a directory's owner and access list leave it to the user alone:
// the Windows counterpart of "owned by us, not writable by group or others".

#include "update/update_directory.hpp"

#include <optional>

namespace kelva {

// foreign_owner when the owner is not `user`; open_to_others when there is
// no access list (everyone may do anything), or when an allow entry that
// applies to the directory itself gives a right to change it to anyone but
// `user`, SYSTEM or Administrators, or is of a kind this check does not read.
// Deny entries only take rights away and are passed over.
std::optional<DirectoryProblem> judge_directory_security(void* security_descriptor, void* user);

} // namespace kelva
