#pragma once
// Whole-file reading and writing for the generator.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelva::tools {

// The file's bytes; fails naming the file.
std::string read_file(const std::filesystem::path& file);

// Writes beside `file` and renames, so that a failed run leaves no partial output.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace kelva::tools
