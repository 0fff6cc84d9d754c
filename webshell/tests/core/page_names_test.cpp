#include "webshell/page_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(PageNames, GlobalNamesAreIdentifiersOfTheirOwn)
{
    for (const char* good : {"appHost", "exampleHost", "_", "$", "a1", "A_b$c", "Undefined", "classes", "letter"})
        EXPECT_EQ(webshell::global_name_problem(good), std::nullopt) << good;
    // Names that would break out of the script, not parse, or mean something else already.
    for (const char* bad : {"", "1a", "a-b", "a b", "a.b", "a'b", "a\"b", "a\\u0041", "a;b", "a\nb", "\xc3\xa9t\xc3\xa9",
                            "class", "let", "await", "yield", "undefined", "NaN", "eval", "arguments"})
        EXPECT_TRUE(webshell::global_name_problem(bad).has_value()) << bad;
    EXPECT_EQ(webshell::global_name_problem("a-b"),
              "`a-b` is not a JavaScript identifier (ASCII letters, digits, `_` and `$`; no reserved word)");
}

TEST(PageNames, SchemesAreLowerCaseAndNotTheEngines)
{
    for (const char* good : {"example-app", "x", "greeter.call", "a+b", "app2"})
        EXPECT_EQ(webshell::scheme_problem(good), std::nullopt) << good;
    for (const char* bad : {"", "2app", "-app", "App", "my_app", "my:app", "my/app", "a b", "app\n"})
        EXPECT_EQ(webshell::scheme_problem(bad), "`" + std::string(bad) +
                                                     "` is not a URI scheme of lower-case ASCII (a letter, then "
                                                     "letters, digits, `+`, `-`, `.`)")
            << bad;
    for (const char* engine : {"http", "https", "file", "data", "blob", "about", "javascript", "ws", "wss"})
        EXPECT_EQ(webshell::scheme_problem(engine), "`" + std::string(engine) + "` is a scheme of the web engine");
}

TEST(PageNames, TheSetNamesItsCulprit)
{
    struct Row {
        webshell::PageNames names;
        std::optional<std::string> problem;
    };
    const Row rows[] = {
        {{"exampleHost", "example-app", "example-call"}, std::nullopt},
        {{"example-host", "example-app", "example-call"}, "page API global: `example-host` is not a JavaScript identifier"},
        {{"exampleHost", "Example", "example-call"}, "asset scheme: `Example` is not a URI scheme"},
        {{"exampleHost", "example-app", "https"}, "call scheme: `https` is a scheme of the web engine"},
        {{"exampleHost", "example", "example"}, "asset scheme and call scheme are both `example`"},
    };
    for (const Row& row : rows) {
        const auto problem = webshell::page_names_problem(row.names);
        if (!row.problem) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem.has_value()) << *row.problem;
        EXPECT_TRUE(problem->starts_with(*row.problem)) << *problem;
    }
    const webshell::PageNames names{"exampleHost", "example-app", "example-call"};
    EXPECT_EQ(names.asset_origin(), "example-app://localhost");
    EXPECT_EQ(names.call_address_prefix(), "example-call://localhost/");
}

} // namespace
