/*
 * Loads and saves the permission answers as one text file in the data directory. Loading does not
 * create the directory, and no usable path or text gives an empty memory; saving creates it first
 * and reports no failure to the caller.
 */
#include "posix/permission_store.hpp"

#include "posix/data_directory.hpp"
#include "posix/small_file.hpp"

namespace webshell {
namespace {

constexpr std::string_view file_name = "permissions";

} // namespace

PermissionMemory stored_permissions(std::string_view identifier)
{
    const std::filesystem::path directory = data_directory_path(identifier);
    if (directory.empty()) return {};
    const auto text = read_small_file(directory / std::string(file_name), PermissionMemory::max_text_size);
    return text ? PermissionMemory::from_text(*text) : PermissionMemory{};
}

void store_permissions(std::string_view identifier, const PermissionMemory& memory)
{
    const auto directory = ensure_data_directory(identifier);
    if (directory) replace_small_file(*directory, file_name, memory.text());
}

} // namespace webshell
