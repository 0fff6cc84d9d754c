#include "update/update_directory.hpp"

#include "os/owned_handle_win32.hpp"
#include "os/error_text_win32.hpp"
#include "webshell/wide_text_win32.hpp"
#include "update/directory_security_win32.hpp"
#include "update/path_text.hpp"

#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <utility>
#include <vector>

namespace kelva {
namespace {

std::unexpected<DirectoryRefusal> os_refusal(DWORD error)
{
    return std::unexpected(DirectoryRefusal{DirectoryProblem::os_error, windows_error_text(error)});
}

// The same texts as on POSIX systems; a junction counts as a symbolic link.
std::unexpected<DirectoryRefusal> unsafe_refusal(DirectoryProblem problem, const std::filesystem::path& path)
{
    const char* what = problem == DirectoryProblem::symbolic_link   ? "is a symbolic link"
                       : problem == DirectoryProblem::foreign_owner ? "is owned by another user"
                                                                    : "is writable by other users";
    return std::unexpected(DirectoryRefusal{problem, "update directory " + path_text(path) + " " + what});
}

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The token's user SID, copied out.
std::vector<BYTE> current_user()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    return copy;
}

std::filesystem::path temporary_directory()
{
    using TempPath = DWORD(WINAPI*)(DWORD, LPWSTR);
    // GetTempPath2W: SYSTEM gets a directory of its own; newer systems only.
    auto temp_path = reinterpret_cast<TempPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    if (temp_path == nullptr) temp_path = GetTempPathW;
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = temp_path(static_cast<DWORD>(std::size(buffer)), buffer);
    if (length == 0 || length > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buffer, length));
}

std::optional<std::wstring> final_path(HANDLE handle)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
}

bool same_path(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Owner: the user; access: full control for the user and SYSTEM (which runs
// per-machine packages), inherited by everything inside; nothing inherited
// from the parent.
struct PrivateSecurity {
    std::vector<BYTE> acl_memory;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    bool ready = false;
};

void make_private_security(PrivateSecurity& security, PSID user)
{
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size)) return;
    const DWORD acl_size = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user) + system_size;
    security.acl_memory.resize(acl_size);
    auto* acl = reinterpret_cast<PACL>(security.acl_memory.data());
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    security.ready = InitializeAcl(acl, acl_size, ACL_REVISION) &&
                     AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, user) &&
                     AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system) &&
                     InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorOwner(&security.descriptor, user, FALSE) &&
                     SetSecurityDescriptorDacl(&security.descriptor, TRUE, acl, FALSE) &&
                     SetSecurityDescriptorControl(&security.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    security.attributes = {sizeof(SECURITY_ATTRIBUTES), &security.descriptor, FALSE};
}

} // namespace

std::filesystem::path update_directory_path() { return temporary_directory() / L"kelva-update"; }

std::expected<UpdateDirectory, DirectoryRefusal> UpdateDirectory::prepare()
{
    const std::filesystem::path path = update_directory_path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(DirectoryRefusal{DirectoryProblem::os_error, error.message()});
    std::vector<BYTE> user = current_user();
    if (user.empty()) return os_refusal(GetLastError());
    PrivateSecurity security;
    make_private_security(security, user.data());
    if (!security.ready) return os_refusal(GetLastError());
    if (!CreateDirectoryW(path.c_str(), &security.attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
        return os_refusal(GetLastError());
    return open(path);
}

std::expected<UpdateDirectory, DirectoryRefusal> UpdateDirectory::open(const std::filesystem::path& path)
{
    // No delete sharing: while we hold it, the directory cannot be renamed or
    // removed, so the checks below stay true for the files made in it.
    HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return os_refusal(GetLastError());
    UpdateDirectory directory(handle, path);

    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return os_refusal(GetLastError());
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return unsafe_refusal(DirectoryProblem::symbolic_link, path);
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return os_refusal(ERROR_DIRECTORY);

    // A redirection that the attributes do not show (a link the file system
    // follows silently) still changes where the handle really is.
    OwnedHandle parent(CreateFileW(path.parent_path().c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (parent.get() == INVALID_HANDLE_VALUE) return os_refusal(GetLastError());
    const auto parent_final = final_path(parent.get());
    const auto own_final = final_path(handle);
    if (!parent_final || !own_final) return os_refusal(GetLastError());
    std::wstring expected = *parent_final;
    if (expected.empty() || expected.back() != L'\\') expected += L'\\';
    expected += path.filename().wstring();
    if (!same_path(*own_final, expected)) return unsafe_refusal(DirectoryProblem::symbolic_link, path);

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (got != ERROR_SUCCESS) return os_refusal(got);
    std::unique_ptr<void, LocalFreer> owned_descriptor(descriptor);
    std::vector<BYTE> user = current_user();
    if (user.empty()) return os_refusal(GetLastError());
    if (auto problem = judge_directory_security(descriptor, user.data())) return unsafe_refusal(*problem, path);
    return directory;
}

UpdateDirectory::UpdateDirectory(UpdateDirectory&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_))
{
}

UpdateDirectory::~UpdateDirectory()
{
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

} // namespace kelva
