#pragma once
// C++ spellings of arbitrary bytes for the generated source.

#include <string>
#include <string_view>

namespace kelva::tools {

// A narrow string literal holding exactly `bytes`.
std::string string_literal(std::string_view bytes);

// The same, split after each newline into adjacent literals, one per source line.
std::string multiline_string_literal(std::string_view bytes, std::string_view indent);

// `constexpr std::array<unsigned char, N> name{{...}};`, 16 bytes a line.
std::string byte_array(std::string_view name, std::string_view bytes);

} // namespace kelva::tools
