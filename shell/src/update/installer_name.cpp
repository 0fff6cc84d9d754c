#include "update/installer_name.hpp"

#include "webshell/ascii.hpp"

#include <array>
#include <utility>

namespace kelva {
namespace {

constexpr std::size_t longest_name = 128;

bool is_kept(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

} // namespace

std::optional<InstallerKind> installer_kind_of(std::string_view file_name)
{
    static constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> endings{{
        {".exe", InstallerKind::windows_program},
        {".msi", InstallerKind::windows_package},
        {".appimage", InstallerKind::appimage},
        {".deb", InstallerKind::debian_package},
    }};
    const std::string lowered = webshell::ascii_lower(file_name);
    for (const auto& [ending, kind] : endings)
        if (lowered.ends_with(ending)) return kind;
    return std::nullopt;
}

std::expected<std::string, std::string> clean_installer_name(std::string_view filename)
{
    if (auto separator = filename.find_last_of("/\\"); separator != std::string_view::npos)
        filename.remove_prefix(separator + 1);

    std::string name;
    for (char c : filename)
        if (is_kept(c)) name.push_back(c);

    const auto first = name.find_first_not_of('.');
    if (first == std::string::npos) return std::unexpected(std::string("bad installer name"));
    name = name.substr(first, name.find_last_not_of('.') - first + 1);

    if (name.size() > longest_name) return std::unexpected(std::string("bad installer name"));
    if (!installer_kind_of(name)) return std::unexpected(std::string("unsupported installer kind"));
    return name;
}

} // namespace kelva
