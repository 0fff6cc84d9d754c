/*
 * Gives a view into the caller's text, whole when it has no separator.
 */
#include "speech/speech_language.hpp"

namespace kelva {

std::string_view primary_language(std::string_view lang) { return lang.substr(0, lang.find_first_of("-_")); }

} // namespace kelva
