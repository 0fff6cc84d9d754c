#pragma once
// The path facility's pure helpers. "/" is the only separator, on every
// system, so a page gets the same answer wherever the shell runs.

#include <span>
#include <string>
#include <string_view>

namespace webshell {

// The last component, trailing slashes ignored: "" → ".", "///" → "/".
std::string slash_basename(std::string_view path);

// Everything before the last slash, trailing slashes of that part removed
// (but a leading "/" kept): no slash → ".".
std::string slash_dirname(std::string_view path);

// Non-empty parts joined by one "/": slashes where parts meet are merged, the
// first part's leading and the last part's trailing slashes are kept.
std::string slash_join(std::span<const std::string> parts);

} // namespace webshell
