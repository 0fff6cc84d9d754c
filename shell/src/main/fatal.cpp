#include "main/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelva {

void fatal(std::string_view message, std::string_view cause)
{
    std::string line(message);
    if (!cause.empty()) {
        line += ": ";
        line += cause;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace kelva
