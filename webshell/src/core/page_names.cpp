/*
 * Checks the names an application picks for its page API global and its two URI schemes. Each
 * check returns nullopt when the name is fine and otherwise a sentence for the developer.
 * page_names_problem runs the single checks in turn, puts the field's name in front and reports
 * only the first problem.
 */
#include "webshell/page_names.hpp"

#include "webshell/absolute_url.hpp"
#include "webshell/ascii.hpp"

#include <algorithm>
#include <iterator>

namespace webshell {
namespace {

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// Reserved words in every mode, and the names a global of that name would shadow.
constexpr std::string_view not_a_global[] = {
    "arguments", "await",    "break",    "case",      "catch",     "class",     "const",  "continue",
    "debugger",  "default",  "delete",   "do",        "else",      "enum",      "eval",   "export",
    "extends",   "false",    "finally",  "for",       "function",  "if",        "implements", "import",
    "in",        "instanceof", "interface", "let",    "new",       "null",      "package", "private",
    "protected", "public",   "return",   "static",    "super",     "switch",    "this",   "throw",
    "true",      "try",      "typeof",   "var",       "void",      "while",     "with",   "yield",
    "undefined", "NaN",      "Infinity",
};

// Schemes the engine or the web platform already gives a meaning.
constexpr std::string_view engine_schemes[] = {
    "about", "blob", "data", "file", "ftp", "http", "https", "javascript", "resource", "view-source", "ws", "wss",
};

} // namespace

std::optional<std::string> global_name_problem(std::string_view name)
{
    // The empty test must come first, because front() needs a character. A digit is refused only
    // in first place: "2app" fails, "app2" passes.
    const bool identifier =
        !name.empty() && !ascii_digit(name.front()) &&
        std::ranges::all_of(name, [](char c) { return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '$'; });
    // The comparison is exact and case matters: "new" is refused, "New" is accepted. Both kinds of
    // failure share the message below.
    if (identifier && std::ranges::find(not_a_global, name) == std::end(not_a_global)) return std::nullopt;
    return quoted(name) + " is not a JavaScript identifier (ASCII letters, digits, `_` and `$`; no reserved word)";
}

std::optional<std::string> scheme_problem(std::string_view scheme)
{
    // Upper case is refused rather than converted, so "App" is a problem and "app" is not. This
    // also lets the exact search in engine_schemes suffice, with no second spelling to look for.
    const bool lower_case_scheme = is_uri_scheme(scheme) && ascii_lower(scheme) == scheme;
    if (!lower_case_scheme)
        return quoted(scheme) + " is not a URI scheme of lower-case ASCII (a letter, then letters, digits, `+`, `-`, `.`)";
    if (std::ranges::find(engine_schemes, scheme) != std::end(engine_schemes))
        return quoted(scheme) + " is a scheme of the web engine";
    return std::nullopt;
}

std::optional<std::string> page_names_problem(const PageNames& names)
{
    if (auto problem = global_name_problem(names.global)) return "page API global: " + *problem;
    if (auto problem = scheme_problem(names.asset_scheme)) return "asset scheme: " + *problem;
    if (auto problem = scheme_problem(names.call_scheme)) return "call scheme: " + *problem;
    // Plain equality is enough here because both schemes have already passed as lower case.
    if (names.asset_scheme == names.call_scheme)
        return "asset scheme and call scheme are both " + quoted(names.call_scheme);
    return std::nullopt;
}

} // namespace webshell
