#include "update/installer_file.hpp"

#include "os/owned_handle_win32.hpp"
#include "os/error_text_win32.hpp"
#include "webshell/wide_text_win32.hpp"
#include "webshell/ascii.hpp"

#include <windows.h>
#include <winternl.h>

#include <memory>

namespace kelva {
namespace {

std::unexpected<std::string> os_error(DWORD error) { return std::unexpected(windows_error_text(error)); }

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, with any extension, are devices in
// every Win32 path: the installer could never be started by its path, and
// under Wine a write to such a name blocks.
bool is_device_name(std::string_view name)
{
    const std::string stem = webshell::ascii_lower(name.substr(0, name.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

// The file `name` inside the held directory, opened relative to its handle
// (never through a path that could be redirected), never through a reparse
// point and never as a directory. Names are single components.
std::expected<OwnedHandle, DWORD> open_inside(const UpdateDirectory& directory, const std::string& name,
                                              ACCESS_MASK access, ULONG disposition)
{
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." || name == ".." ||
        is_device_name(name))
        return std::unexpected(static_cast<DWORD>(ERROR_INVALID_NAME));
    std::wstring wide_name = webshell::wide(name);
    UNICODE_STRING object_name{static_cast<USHORT>(wide_name.size() * sizeof(wchar_t)),
                               static_cast<USHORT>(wide_name.size() * sizeof(wchar_t)), wide_name.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, directory.handle(), nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result =
        NtCreateFile(&handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
                     FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, disposition,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) return std::unexpected(RtlNtStatusToDosError(result));
    OwnedHandle owned(handle);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return std::unexpected(GetLastError());
    if ((tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return std::unexpected(static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
    return owned;
}

// The volume and file index, when the file has one name only.
std::optional<FileIdentity> identity_of(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) || information.nNumberOfLinks != 1) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// `name` opened again, when it is still `file`.
std::expected<OwnedHandle, DWORD> open_same(const UpdateDirectory& directory, const std::string& name,
                                            const FileIdentity& file, ACCESS_MASK access)
{
    auto opened = open_inside(directory, name, access, FILE_OPEN);
    if (!opened) return opened;
    if (identity_of(opened->get()) != file) return std::unexpected(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    return opened;
}

} // namespace

std::expected<FileIdentity, std::string> create_empty_file(const UpdateDirectory& directory, const std::string& name)
{
    // A name with more than one link is not emptied: the other names would lose their contents too.
    if (auto existing = open_inside(directory, name, 0, FILE_OPEN); existing && !identity_of(existing->get()))
        return os_error(ERROR_CANT_ACCESS_FILE);
    auto file = open_inside(directory, name, GENERIC_WRITE, FILE_OVERWRITE_IF);
    if (!file) return os_error(file.error());
    auto identity = identity_of(file->get());
    if (!identity) return os_error(ERROR_CANT_ACCESS_FILE);
    return *identity;
}

std::expected<void, std::string> append_to_file(const UpdateDirectory& directory, const std::string& name,
                                                const FileIdentity& identity, std::string_view bytes)
{
    auto file = open_same(directory, name, identity, FILE_APPEND_DATA);
    if (!file) return os_error(file.error());
    while (!bytes.empty()) {
        const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file->get(), bytes.data(), piece, &written, nullptr)) return os_error(GetLastError());
        bytes.remove_prefix(written);
    }
    return {};
}

std::optional<std::uint64_t> installer_file_size(const UpdateDirectory& directory, const std::string& name,
                                                 const FileIdentity& identity)
{
    auto file = open_same(directory, name, identity, 0);
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file->get(), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool is_installer_file(const UpdateDirectory& directory, const std::string& name, const FileIdentity& identity)
{
    return open_same(directory, name, identity, 0).has_value();
}

// Windows starts programs by their contents, not by a permission bit.
std::expected<void, std::string> make_user_executable(const UpdateDirectory&, const std::string&, const FileIdentity&)
{
    return {};
}

} // namespace kelva
