#pragma once
// The shell's built-in facilities and the commands of their default sets
// ("core:<facility>:default"). Nothing outside a default set exists.

#include <span>
#include <string_view>

namespace webshell {

struct Facility {
    std::string_view name;
    std::span<const std::string_view> default_commands;
};

std::span<const Facility> builtin_facilities();

} // namespace webshell
