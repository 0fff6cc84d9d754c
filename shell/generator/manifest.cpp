#include "manifest.hpp"

#include "generator_error.hpp"
#include "json_object.hpp"

#include "webshell/page_names.hpp"

#include <set>

namespace kelva::tools {
namespace {

bool is_command_name(std::string_view name)
{
    if (name.empty() || !(name.front() >= 'a' && name.front() <= 'z')) return false;
    for (char c : name)
        if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

std::vector<std::string> read_commands(JsonObject& manifest)
{
    auto commands = manifest.strings("commands");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string key = manifest.element_of("commands", i);
        if (!is_command_name(commands[i]))
            manifest.fail(key, backticked(commands[i]) + " is not a command name (lower-case letters, digits and `_`)");
        if (!seen.insert(commands[i]).second) manifest.fail(key, backticked(commands[i]) + " is listed twice");
    }
    return commands;
}

// Checks that every listed icon exists; the first .ico is the one the window shows.
std::filesystem::path window_icon_file(JsonObject& manifest, const std::filesystem::path& base)
{
    const auto icons = manifest.strings("icons");
    std::filesystem::path window_icon;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const auto path = base / icons[i];
        if (!std::filesystem::is_regular_file(path))
            manifest.fail(manifest.element_of("icons", i), "no such file: " + path.string());
        if (window_icon.empty() && icons[i].ends_with(".ico")) window_icon = path;
    }
    if (window_icon.empty()) manifest.fail(manifest.key_of("icons"), "no .ico file for the window icon");
    return window_icon;
}

std::string page_name(JsonObject& page, std::string_view key,
                      std::optional<std::string> (*problem_of)(std::string_view))
{
    std::string name = page.string(key);
    if (auto problem = problem_of(name)) page.fail(page.key_of(key), *problem);
    return name;
}

void read_page_settings(JsonObject page, Manifest& out)
{
    out.global_api = page.boolean("globalApi");
    out.page_global = page_name(page, "globalName", webshell::global_name_problem);
    out.asset_scheme = page_name(page, "assetScheme", webshell::scheme_problem);
    out.call_scheme = page_name(page, "callScheme", webshell::scheme_problem);
    if (out.call_scheme == out.asset_scheme) page.fail(page.key_of("callScheme"), "is also the asset scheme");
    page.require("contentSecurityPolicy", nullptr, "the shell adds no content security policy");
    page.require("freezePrototype", false, "the shell does not freeze prototypes");
    page.require("localFileProtocol", false, "the shell offers no local-file protocol");
    page.reject_unknown_keys();
}

} // namespace

Manifest read_manifest(const std::filesystem::path& file)
{
    const auto base = file.parent_path();
    JsonObject manifest = JsonObject::load(file);
    Manifest out;
    out.file = file.string();
    out.product_name = manifest.non_empty_string("productName");
    out.version = manifest.non_empty_string("version");
    out.identifier = manifest.non_empty_string("identifier");
    manifest.non_empty_string("programName");
    manifest.non_empty_string("packageDescription");
    out.frontend_dir = (base / manifest.non_empty_string("frontendDir")).lexically_normal();
    out.window_icon = window_icon_file(manifest, base);
    for (const auto& icon : manifest.strings("icons"))
        if (icon.ends_with(".png")) out.png_icons.push_back(base / icon);
    read_page_settings(manifest.object("page"), out);
    manifest.require("windows", nlohmann::json::array(), "the setup step opens the windows");
    manifest.require("tray", nullptr, "the shell has no tray");
    manifest.require("plugins", nullptr, "the shell has only its built-in facilities");
    out.commands = read_commands(manifest);
    out.access_policy = (base / manifest.non_empty_string("accessPolicy")).lexically_normal();
    manifest.reject_unknown_keys();
    return out;
}

} // namespace kelva::tools
