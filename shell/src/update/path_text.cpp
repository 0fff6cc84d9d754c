#include "update/path_text.hpp"

#include "webshell/utf8.hpp"

namespace kelva {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

} // namespace

std::string to_valid_utf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const webshell::Utf8Step step = webshell::next_utf8_step(bytes);
        if (step.valid)
            text.append(bytes.substr(0, step.length));
        else
            text.append(replacement_character);
        bytes.remove_prefix(step.length);
    }
    return text;
}

std::string path_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

} // namespace kelva
