#pragma once
// Whether the machine has a GPU the web engine could composite on.

#include <filesystem>

namespace webshell {

// True when `dri_directory` (normally /dev/dri) holds a render node
// ("renderD<n>"); a display-only device ("card<n>") does not count.
bool has_gpu_render_node(const std::filesystem::path& dri_directory);

} // namespace webshell
