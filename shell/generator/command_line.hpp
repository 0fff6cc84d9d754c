#pragma once
// The generator's arguments.

#include <optional>
#include <string>

namespace kelva::tools {

struct CommandLine {
    std::string manifest;
    std::string bridge;
    std::string panel_url;
    std::string platform_domain;
    std::optional<std::string> frontend_dir; // instead of the manifest's
    bool panel_never_admitted = false;       // a reference build whose panel no page calls from
    std::string output;
};

CommandLine parse_command_line(int argc, char** argv);

} // namespace kelva::tools
