#include "core/event_arguments.hpp"

#include "webshell/ascii.hpp"

namespace webshell {
namespace {

// Event names are short printable words such as "app://progress".
bool valid_event_name(std::string_view name)
{
    if (name.empty() || name.size() > 256) return false;
    for (char c : name)
        if (!ascii_letter(c) && !ascii_digit(c) && c != '-' && c != '_' && c != '.' && c != ':' && c != '/') return false;
    return true;
}

} // namespace

Taken<std::string> take_event_name(const Json& args, std::string_view command)
{
    auto name = take_string(args, command, "event");
    if (name && !valid_event_name(*name))
        return std::unexpected(argument_error(command, "event", "event names are 1 to 256 letters, digits or -_.:/"));
    return name;
}

Taken<std::uint64_t> take_id(const Json& args, std::string_view command, std::string_view key)
{
    auto id = take_optional_u64(args, command, key);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(missing_key_error(command, key));
    return **id;
}

} // namespace webshell
