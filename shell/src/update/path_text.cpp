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

namespace {

// Names are bytes on POSIX systems and UTF-16 units on Windows.
template <class Native> std::string native_text(const Native& native, bool keep_bytes)
{
    if constexpr (sizeof(typename Native::value_type) == 1) {
        return keep_bytes ? native : to_valid_utf8(native);
    } else {
        static_assert(sizeof(typename Native::value_type) == sizeof(char16_t));
        return webshell::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    }
}

} // namespace

std::string path_text(const std::filesystem::path& path) { return native_text(path.native(), false); }

std::string path_argument(const std::filesystem::path& path) { return native_text(path.native(), true); }

} // namespace kelva
