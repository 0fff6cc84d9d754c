/*
 * Builds the page API script by replacing its marker with a JSON table of the declared Base64
 * arguments. Command "save" with argument "data" gives {"save":{"data":true}}, no declarations
 * give {}, and a script without the marker throws.
 */
#include "page_api_source.hpp"

#include "webshell/outcome.hpp"

#include <stdexcept>
#include <string_view>

namespace webshell {
namespace detail {
std::string_view page_api_script();
}

std::string page_api_source(const Base64Arguments& declared)
{
    constexpr std::string_view marker = "/*BASE64_ARGUMENTS*/ {}";
    std::string source(detail::page_api_script());
    const auto at = source.find(marker);
    if (at == std::string::npos) throw std::logic_error("the page API script has no Base64 argument table");
    Json table = Json::object();
    for (const auto& [command, arguments] : declared)
        for (const auto& argument : arguments) table[command][argument] = true;
    source.replace(at, marker.size(), table.dump());
    return source;
}

} // namespace webshell
