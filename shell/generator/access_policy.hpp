#pragma once
// The access policy file, compiled into the grants the shell judges calls by.

#include "remote_pattern.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kelva::tools {

struct CompiledGrant {
    std::string window;
    int remote_pattern; // -1: local pages
};

// Every admitted command carries the same grants: each window in each context.
struct CompiledPolicy {
    std::vector<CompiledPattern> remote_patterns;
    std::vector<CompiledGrant> grants;
    std::vector<std::string> commands;
};

CompiledPolicy read_access_policy(const std::filesystem::path& file, std::span<const std::string> program_commands,
                                  const PatternValues& values);

} // namespace kelva::tools
