/*
 * Switches on the engine's spell checking for languages derived from the user's locale names.
 */
#include "gtk/wkg_spelling.hpp"

#include "core/spelling_languages.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace webshell {

void check_spelling(WebKitWebContext* context)
{
    std::vector<std::string_view> locales;
    for (const gchar* const* name = g_get_language_names(); *name; ++name) locales.emplace_back(*name);
    const std::vector<std::string> languages = spelling_languages(locales);
    // These pointers borrow from languages, which must stay unchanged until the call below; the
    // engine expects a null at the end.
    std::vector<const gchar*> names;
    for (const auto& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

} // namespace webshell
