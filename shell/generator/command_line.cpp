/*
 * Parses the generator's arguments and throws GeneratorError at the first fault. Values are stored
 * through a table of pointers to optionals, which lets the final step tell an absent option from
 * an empty value.
 */
#include "command_line.hpp"

#include "generator_error.hpp"

#include <array>
#include <string_view>

namespace kelva::tools {

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine line;
    std::optional<std::string> manifest, bridge, panel_url, platform_domain, output;
    // `--frontend-dir` points straight into the result because it may stay absent; the others are
    // checked after the loop.
    const std::array<std::pair<std::string_view, std::optional<std::string>*>, 6> options{{
        {"--manifest", &manifest},
        {"--bridge", &bridge},
        {"--panel-url", &panel_url},
        {"--platform-domain", &platform_domain},
        {"--frontend-dir", &line.frontend_dir},
        {"--output", &output},
    }};
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // This switch takes no value, so it is handled before the table, whose entries consume the
        // next argument.
        if (name == "--panel-never-admitted") {
            line.panel_never_admitted = true;
            continue;
        }
        auto found = options.begin();
        while (found != options.end() && found->first != name) ++found;
        if (found == options.end()) throw GeneratorError(command_line, name, "unknown option");
        // The next argument is taken whatever it looks like: `--bridge --output` sets the bridge
        // to `--output`. A repeated option keeps its last value.
        if (i + 1 == argc) throw GeneratorError(command_line, name, "needs a value");
        *found->second = argv[++i];
    }
    const auto required = [](std::string_view name, std::optional<std::string>& value) {
        if (!value) throw GeneratorError(command_line, name, "missing");
        return std::move(*value);
    };
    line.manifest = required("--manifest", manifest);
    line.bridge = required("--bridge", bridge);
    line.panel_url = required("--panel-url", panel_url);
    line.platform_domain = required("--platform-domain", platform_domain);
    line.output = required("--output", output);
    return line;
}

} // namespace kelva::tools
