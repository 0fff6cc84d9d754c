/*
 * Looks for an entry such as renderD128; a missing directory or a listing error ends the search
 * with false.
 */
#include "posix/render_node.hpp"

#include <system_error>

namespace webshell {

bool has_gpu_render_node(const std::filesystem::path& dri_directory)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dri_directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().native().starts_with("renderD")) return true;
    }
    return false;
}

} // namespace webshell
