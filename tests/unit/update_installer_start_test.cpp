#include "update/installer_launch.hpp"

#include "os/system_programs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StartCase {
    std::string installer;
    std::vector<std::string> argv;
};
void PrintTo(const StartCase& row, std::ostream* out) { *out << row.installer; }

class UpdateInstallerStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(UpdateInstallerStart, ProgramAndArgumentsByKind)
{
    const kelva::ChildSpec spec = kelva::installer_start_spec(GetParam().installer);
    EXPECT_EQ(spec.argv, GetParam().argv);
    EXPECT_EQ(spec.output, kelva::ChildOutput::null_device);
    // Only a program may ask for the consent prompt on Windows; a package's
    // installer asks for rights itself.
    EXPECT_EQ(spec.elevate_when_required, GetParam().argv.size() == 4);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateInstallerStart,
    ::testing::Values(StartCase{"/u/Setup2.0.EXE", {"/u/Setup2.0.EXE", "/S", "/UPDATE", "/R"}},
                      StartCase{"/u/setup.exe", {"/u/setup.exe", "/S", "/UPDATE", "/R"}},
                      StartCase{"/u/Package.Msi", {kelva::package_installer_program(), "/i", "/u/Package.Msi"}},
                      StartCase{"/u/app.AppImage", {"/u/app.AppImage"}},
                      StartCase{"/u/shell_1.2_amd64.deb", {"xdg-open", "/u/shell_1.2_amd64.deb"}},
                      StartCase{"/u/x.appimage.deb", {"xdg-open", "/u/x.appimage.deb"}},
                      StartCase{"/u/archive.zip", {"xdg-open", "/u/archive.zip"}},
                      StartCase{"/u/", {"xdg-open", "/u/"}},
                      StartCase{"/u.exe/x.deb", {"xdg-open", "/u.exe/x.deb"}}));

} // namespace
