#pragma once
// The one failure of the generator: a line naming the file and the key at fault.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelva::tools {

class GeneratorError : public std::runtime_error {
public:
    GeneratorError(std::string_view file, std::string_view key, std::string_view problem)
        : std::runtime_error(std::string(file) + ": " + std::string(key) + ": " + std::string(problem))
    {
    }
};

// How messages quote a name or a value.
inline std::string backticked(std::string_view text) { return "`" + std::string(text) + "`"; }

// Arguments have no file; they are reported under this name.
inline constexpr std::string_view command_line = "command line";

} // namespace kelva::tools
