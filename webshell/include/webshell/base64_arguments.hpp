#pragma once
// Command arguments that an application reads as Base64 text, skipping the
// white space it declares. The page API may decode such an argument itself
// and send the bytes; the command then finds a JSON binary in its place
// instead of the text.

#include <map>
#include <set>
#include <string>

namespace webshell {

// command -> its Base64 arguments
using Base64Arguments = std::map<std::string, std::set<std::string>, std::less<>>;

} // namespace webshell
