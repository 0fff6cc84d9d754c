// Turns the manifest, the access policy, the frontend directory, the window
// icon and the bridge script into the one source that defines the
// application context. Any fault stops the build with one line on stderr.

#include "access_policy.hpp"
#include "command_line.hpp"
#include "context_source.hpp"
#include "generator_error.hpp"
#include "host_name.hpp"
#include "panel_host.hpp"
#include "text_file.hpp"
#include "window_icon.hpp"

#include <iostream>

namespace {

using namespace kelva::tools;

constexpr std::string_view domain_token = "@KELVA_PLATFORM_DOMAIN@";

std::string bridge_with_domain(const std::string& file, std::string_view domain)
{
    std::string text = read_file(file);
    auto at = text.find(domain_token);
    if (at == std::string::npos) throw GeneratorError(file, domain_token, "token not found");
    for (; at != std::string::npos; at = text.find(domain_token, at + domain.size()))
        text.replace(at, domain_token.size(), domain);
    return text;
}

void generate(const CommandLine& line)
{
    if (!is_host_name(line.platform_domain))
        throw GeneratorError(command_line, "--platform-domain",
                             "not a lower-case host name: " + backticked(line.platform_domain));
    const Manifest manifest = read_manifest(line.manifest);
    const auto assets = line.frontend_dir ? read_frontend_assets(*line.frontend_dir, command_line, "--frontend-dir")
                                          : read_frontend_assets(manifest.frontend_dir, manifest.file, "frontendDir");
    const std::string icon = decode_window_icon(manifest.window_icon);
    const std::vector<std::string> larger_icons = larger_window_icons(manifest.png_icons);
    const CompiledPolicy policy =
        read_access_policy(manifest.access_policy, manifest.commands,
                           {panel_host(line.panel_url, line.platform_domain, line.panel_never_admitted), line.platform_domain});
    const std::string bridge = bridge_with_domain(line.bridge, line.platform_domain);
    write_file_atomically(line.output, context_source({manifest, assets, icon, larger_icons, policy, bridge, line.panel_url,
                                                       line.platform_domain}));
}

} // namespace

int main(int argc, char** argv)
{
    try {
        generate(parse_command_line(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
