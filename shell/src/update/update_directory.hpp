#pragma once
// The directory that installers are written to: kelva-update under the
// user's temporary directory, used only when no one else can tamper with it.

#include <expected>
#include <filesystem>
#include <string>

namespace kelva {

enum class DirectoryProblem { os_error, symbolic_link, foreign_owner, open_to_others };

struct DirectoryRefusal {
    DirectoryProblem problem;
    std::string text;
};

// The user's temporary directory joined with kelva-update: on POSIX systems
// TMPDIR when set and non-empty, else /tmp; on Windows GetTempPath2W where
// the system has it, else GetTempPathW.
std::filesystem::path update_directory_path();

#ifdef _WIN32
using DirectoryHandle = void*; // a HANDLE, opened without delete sharing
#else
using DirectoryHandle = int;
#endif

// An open, checked handle on the update directory.
class UpdateDirectory {
public:
    // Creates the directory (0700, or an access list of the user and SYSTEM
    // alone; parents as needed) unless it exists, then opens it.
    static std::expected<UpdateDirectory, DirectoryRefusal> prepare();
    // Opens an existing directory with the same checks.
    static std::expected<UpdateDirectory, DirectoryRefusal> open(const std::filesystem::path& path);

    UpdateDirectory(UpdateDirectory&& other) noexcept;
    UpdateDirectory& operator=(UpdateDirectory&&) = delete;
    ~UpdateDirectory();

#ifdef _WIN32
    DirectoryHandle handle() const { return handle_; }
#else
    int fd() const { return handle_; }
#endif
    const std::filesystem::path& path() const { return path_; }

private:
    UpdateDirectory(DirectoryHandle handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
    DirectoryHandle handle_;
    std::filesystem::path path_;
};

} // namespace kelva
