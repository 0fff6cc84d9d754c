/*
 * Judges a directory from its security descriptor: first the owner, then each entry of the access
 * list in order. The first finding is returned, and whatever cannot be read counts as a problem.
 * Passing the whole list gives nullopt.
 */
#include "update/directory_security_win32.hpp"

#include <windows.h>

namespace kelva {
namespace {

// Besides rights over contents, this holds those that lead to them: WRITE_DAC and WRITE_OWNER let
// the holder grant itself the rest.
constexpr ACCESS_MASK changing_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                        FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL | MAXIMUM_ALLOWED;

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    // If the SID cannot be created the answer is no match, which makes the verdict stricter.
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

bool is_deny(BYTE type)
{
    return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
           type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

} // namespace

std::optional<DirectoryProblem> judge_directory_security(void* security_descriptor, void* user)
{
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    // The owner must be the user itself; SYSTEM and Administrators are accepted only in the
    // entries below.
    if (!GetSecurityDescriptorOwner(security_descriptor, &owner, &owner_defaulted) || owner == nullptr ||
        !EqualSid(owner, user))
        return DirectoryProblem::foreign_owner;

    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL dacl_defaulted = FALSE;
    // A missing or null list grants everyone full access, unlike a list with zero entries, which
    // grants nothing and passes.
    if (!GetSecurityDescriptorDacl(security_descriptor, &present, &dacl, &dacl_defaulted) || !present || dacl == nullptr)
        return DirectoryProblem::open_to_others;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return DirectoryProblem::open_to_others;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Inherit-only entries affect children, not this directory.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || is_deny(header->AceType)) continue;
        // This must precede the cast: other allow kinds can have a different layout, with the SID
        // elsewhere.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return DirectoryProblem::open_to_others;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // An entry giving others only read and execute rights is accepted.
        if ((allowed->Mask & changing_rights) == 0) continue;
        PSID sid = &allowed->SidStart;
        if (EqualSid(sid, user) || is_well_known(sid, WinLocalSystemSid) || is_well_known(sid, WinBuiltinAdministratorsSid))
            continue;
        return DirectoryProblem::open_to_others;
    }
    return std::nullopt;
}

} // namespace kelva
