/*
 * Runs the path.basename, path.dirname, path.extname and path.join commands through
 * run_context_command, so argument checks are tested together with the string work. The answer
 * helper folds success, error and no outcome into one string, which lets the tables compare plain
 * text. Each path of the first table goes to three commands, so a row also shows how their results
 * relate.
 */
#include "webshell/builtin_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using webshell::Json;

// A name that run_context_command does not take yields a fixed marker, so a misspelt command fails
// its comparison instead of reading an empty outcome.
std::string answer(std::string_view command, const Json& args)
{
    const webshell::AppContext context{};
    const auto outcome = webshell::run_context_command(context, command, args);
    if (!outcome) return "<not a context command>";
    return outcome->ok() ? outcome->value().get<std::string>() : "error: " + outcome->error_text();
}

// "/" is the only separator on every system; a backslash is a character of a name.
TEST(PathFacility, BasenameDirnameAndExtname)
{
    struct Case {
        const char* path;
        const char* basename;
        const char* dirname;
        const char* extname;
    };
    // A trailing slash is skipped by basename but still ends dirname's part: "/a/b/" gives "b" and
    // "/a/b". The dot that opens ".profile" starts no extension, while the last dot of "name."
    // gives ".".
    const Case cases[] = {
        {"", ".", ".", ""},
        {"/", "/", "/", ""},
        {"///", "/", "/", ""},
        {"a", "a", ".", ""},
        {"/a/b.txt", "b.txt", "/a", ".txt"},
        {"/a/b/", "b", "/a/b", ""},
        {"a//b", "b", "a", ""},
        {"//a", "a", "/", ""},
        {"dir/.profile", ".profile", "dir", ""},
        {"x.tar.gz", "x.tar.gz", ".", ".gz"},
        {"name.", "name.", ".", "."},
        {"C:\\Users\\me\\f.exe", "C:\\Users\\me\\f.exe", ".", ".exe"},
        {"/\xC3\xA9t\xC3\xA9/caf\xC3\xA9.md", "caf\xC3\xA9.md", "/\xC3\xA9t\xC3\xA9", ".md"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer("path.basename", {{"path", c.path}}), c.basename) << c.path;
        EXPECT_EQ(answer("path.dirname", {{"path", c.path}}), c.dirname) << c.path;
        EXPECT_EQ(answer("path.extname", {{"path", c.path}}), c.extname) << c.path;
    }
}

TEST(PathFacility, JoinMergesSlashesWherePartsMeet)
{
    struct Case {
        std::vector<std::string> parts;
        const char* joined;
    };
    // Slashes on both sides of a joint become one, while those at the outer ends stay as given.
    // Empty parts add neither text nor a slash.
    const Case cases[] = {
        {{"a"}, "a"},
        {{"a", "b"}, "a/b"},
        {{"/a/", "/b/"}, "/a/b/"},
        {{"a//", "//b"}, "a/b"},
        {{"", "a", "", "b", ""}, "a/b"},
        {{"//a", "b//"}, "//a/b//"},
        {{"/"}, "/"},
        {{"///", ""}, "///"},
        {{"/", "a"}, "/a"},
        {{"a", "/"}, "a/"},
        {{"a", "//", "b"}, "a/b"},
        {{"", ""}, ""},
    };
    for (const Case& c : cases) {
        const Json parts = c.parts;
        EXPECT_EQ(answer("path.join", {{"parts", parts}}), c.joined) << parts.dump();
    }
}

TEST(PathFacility, BadArgumentsAreRefused)
{
    EXPECT_TRUE(answer("path.join", {{"parts", Json::array()}}).starts_with("error: "));
    EXPECT_TRUE(answer("path.join", {{"parts", Json::array({"a", 1})}}).starts_with("error: "));
    EXPECT_TRUE(answer("path.join", Json::object()).starts_with("error: "));
    EXPECT_TRUE(answer("path.basename", {{"path", 5}}).starts_with("error: "));
}

} // namespace
