/*
 * Turns locale names into a list of dictionary names without duplicates, in order of preference,
 * with two fixed languages at the end. Names that do not have the expected shape are dropped
 * silently.
 */
#include "core/spelling_languages.hpp"

#include <algorithm>
#include <array>

namespace webshell {
namespace {

bool letters(std::string_view text, std::size_t min, std::size_t max, bool upper)
{
    return text.size() >= min && text.size() <= max &&
           std::ranges::all_of(text, [upper](char c) { return upper ? c >= 'A' && c <= 'Z' : c >= 'a' && c <= 'z'; });
}

// "ll" or "ll_CC" (two or three letters of language), else nothing.
std::string dictionary_name(std::string_view locale)
{
    // Cuts the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE". "C" then fails for its
    // length and "POSIX" for its capitals.
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = locale.substr(0, locale.find('_'));
    if (!letters(language, 2, 3, false)) return {};
    // Equal sizes mean there was no underscore. "de_" goes on with an empty country and gives
    // nothing.
    if (language.size() == locale.size()) return std::string(language);
    const std::string_view country = locale.substr(language.size() + 1);
    return letters(country, 2, 2, true) ? std::string(locale) : std::string();
}

} // namespace

std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names)
{
    constexpr std::array<std::string_view, 2> always{"fa_IR", "en_US"};
    std::vector<std::string> out;
    auto add = [&out](std::string name) {
        // The first mention keeps its place: "en_US.UTF-8" alone gives en_US, then fa_IR.
        if (!name.empty() && std::ranges::find(out, name) == out.end()) out.push_back(std::move(name));
    };
    for (const std::string_view locale : locale_names) add(dictionary_name(locale));
    for (const std::string_view name : always) add(std::string(name));
    return out;
}

} // namespace webshell
