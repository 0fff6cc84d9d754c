/*
 * Checks a host name label by label, without a limit on length.
 */
#include "host_name.hpp"

#include <ranges>

namespace kelva::tools {
namespace {

bool is_label(std::string_view label)
{
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '-') return false;
    return true;
}

} // namespace

bool is_host_name(std::string_view text)
{
    for (const auto label : std::views::split(text, '.'))
        if (!is_label(std::string_view(label.begin(), label.end()))) return false;
    // Splitting empty text yields no labels, so the loop would accept it; `a..b` fails above on
    // its empty label.
    return !text.empty();
}

} // namespace kelva::tools
