#include "update/installer_launch.hpp"

#include "os/system_programs.hpp"
#include "update/installer_file.hpp"
#include "update/installer_name.hpp"
#include "update/path_text.hpp"
#include "update/update_errors.hpp"

namespace kelva {
namespace {

std::optional<InstallerKind> kind_of(const std::filesystem::path& installer)
{
    return installer_kind_of(path_text(installer.filename()));
}

} // namespace

ChildSpec installer_start_spec(const std::filesystem::path& installer)
{
    const std::string file = path_argument(installer);
    ChildSpec spec;
    spec.output = ChildOutput::null_device;
    switch (kind_of(installer).value_or(InstallerKind::debian_package)) {
    case InstallerKind::windows_program:
        spec.argv = {file, "/S", "/UPDATE", "/R"};
        spec.elevate_when_required = true; // a per-machine installer asks for administrator rights
        break;
    case InstallerKind::windows_package: spec.argv = {package_installer_program(), "/i", file}; break;
    case InstallerKind::appimage: spec.argv = {file}; break;
    case InstallerKind::debian_package: spec.argv = {"xdg-open", file}; break;
    }
    return spec;
}

std::expected<void, std::string> launch_installer(const UpdateDirectory& directory,
                                                  const std::filesystem::path& installer, const FileIdentity& file)
{
    const std::string name = path_text(installer.filename());
    if (kind_of(installer) == InstallerKind::appimage) {
        auto made = make_user_executable(directory, name, file);
        if (!made) return made;
    }
    // The last look before the program runs: the file may have been swapped since its size was read.
    if (!is_installer_file(directory, name, file)) return std::unexpected(std::string(incomplete_download));
    if (auto failure = start_detached(installer_start_spec(installer))) return std::unexpected(*failure);
    return {};
}

} // namespace kelva
