#include "os/command_line_quoting.hpp"

namespace kelva {
namespace {

// Backslashes count only before a double quote: 2n before a closing quote,
// 2n+1 before a literal one, n anywhere else.
void append_argument(std::string& line, const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') line.append(2 * backslashes + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

} // namespace

std::optional<std::string> windows_command_line(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv.front().find('"') != std::string::npos) return std::nullopt;
    // The first token ends at the next quote whatever precedes it.
    const std::string arguments = windows_argument_line(argv);
    return "\"" + argv.front() + "\"" + (arguments.empty() ? "" : " " + arguments);
}

std::string windows_argument_line(const std::vector<std::string>& argv)
{
    std::string line;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (i > 1) line += ' ';
        append_argument(line, argv[i]);
    }
    return line;
}

} // namespace kelva
