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

// TMPDIR when set and non-empty, else /tmp, joined with kelva-update.
std::filesystem::path update_directory_path();

// An open, checked handle on the update directory.
class UpdateDirectory {
public:
    // Creates the directory (0700, parents as needed) unless it exists, then opens it.
    static std::expected<UpdateDirectory, DirectoryRefusal> prepare();
    // Opens an existing directory with the same checks.
    static std::expected<UpdateDirectory, DirectoryRefusal> open(const std::filesystem::path& path);

    UpdateDirectory(UpdateDirectory&& other) noexcept;
    UpdateDirectory& operator=(UpdateDirectory&&) = delete;
    ~UpdateDirectory();

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

private:
    UpdateDirectory(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

} // namespace kelva
