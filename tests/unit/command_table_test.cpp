// The command table against everything else that names the commands: the
// manifest, the access policy, the page's TypeScript declarations, and the
// argument taking of each command's body.

#include "main/command_dispatch.hpp"
#include "main/command_table.hpp"
#include "main/main_window.hpp"

#include "support/fake_app_handle.hpp"
#include "update/download_slot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using webshell::Json;
namespace fs = std::filesystem;

const fs::path source_dir = KELVA_SOURCE_DIR;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> table_names()
{
    std::vector<std::string> names;
    for (const auto& command : kelva::command_table()) names.emplace_back(command.name);
    return names;
}

std::string permission_of(std::string_view name)
{
    std::string permission = "allow-" + std::string(name);
    for (char& c : permission)
        if (c == '_') c = '-';
    return permission;
}

// "text: string" / "lang?: string | null", as the declarations write an argument.
std::string declared_form(const kelva::PageArgument& argument)
{
    const std::string type = argument.type == kelva::ArgumentType::string ? "string" : "number";
    return std::string(argument.key) + (argument.required ? ": " + type : "?: " + type + " | null");
}

// The `args` of each command of `interface Commands`, comments left out:
// the argument declarations, or {"NoArgs"}.
std::map<std::string, std::vector<std::string>> declared_commands(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(/\*[^]*?\*/)"), "");
    const auto start = text.find("interface Commands {");
    EXPECT_NE(start, std::string::npos);
    const auto end = text.find("\n  }", start);
    const std::string body = text.substr(start, end - start);

    std::map<std::string, std::vector<std::string>> declared;
    const std::regex command(R"(\n    (\w+): \{)");
    const std::regex argument(R"((\w+\??): (string|number|boolean)( \| null)?)");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), command); it != std::sregex_iterator(); ++it) {
        const std::size_t from = it->position() + it->length();
        const auto args_at = body.find("args:", from);
        const std::string args = body.substr(args_at, body.find("result:", args_at) - args_at);
        auto& list = declared[(*it)[1]];
        if (args.find("NoArgs") != std::string::npos) list.push_back("NoArgs");
        for (auto a = std::sregex_iterator(args.begin(), args.end(), argument); a != std::sregex_iterator(); ++a)
            list.push_back(a->str());
    }
    return declared;
}

TEST(CommandTable, TheManifestDeclaresExactlyTheTableInItsOrder)
{
    const Json manifest = Json::parse(read_text(source_dir / "shell/manifest.json"));
    EXPECT_EQ(manifest.at("commands").get<std::vector<std::string>>(), table_names());
}

TEST(CommandTable, ThePolicyGrantsEachCommandToTheMainWindowAndNothingElseOfOurs)
{
    const Json policy = Json::parse(read_text(source_dir / "shell/access-policy.json"));
    EXPECT_EQ(policy.at("windows"), Json::array({std::string(kelva::main_window_label)}));
    std::set<std::string> granted;
    for (const auto& permission : policy.at("permissions"))
        if (!permission.get<std::string>().starts_with("core:")) granted.insert(permission.get<std::string>());
    std::set<std::string> expected;
    for (const auto& name : table_names()) expected.insert(permission_of(name));
    EXPECT_EQ(granted, expected);
}

TEST(CommandTable, TheDeclarationsGiveEachCommandTheTablesArguments)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& command : kelva::command_table()) {
        auto& list = expected[std::string(command.name)];
        if (command.arguments.empty()) list.push_back("NoArgs");
        for (const auto& argument : command.arguments) list.push_back(declared_form(argument));
    }
    EXPECT_EQ(declared_commands(read_text(source_dir / "docs/kelva-shell.d.ts")), expected);
}

TEST(CommandTable, Base64ArgumentsAreTheTablesOwn)
{
    webshell::Base64Arguments expected;
    for (const auto& command : kelva::command_table())
        for (const auto& argument : command.arguments)
            if (argument.base64) {
                EXPECT_EQ(argument.type, kelva::ArgumentType::string) << argument.key;
                expected[std::string(command.name)].insert(std::string(argument.key));
            }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(kelva::base64_arguments(), expected);
}

// Each body takes the table's arguments in the table's order: with every
// earlier argument given well and this one and all later ones of a wrong
// type, the error names this one; a required one left out is its missing
// key. Neither runs a body.
TEST(CommandTable, EachBodyTakesTheTablesArgumentsInOrder)
{
    support::FakeAppHandle app;
    app.state().manage(std::make_shared<kelva::DownloadSlot>());
    const auto good = [](kelva::ArgumentType type) {
        return type == kelva::ArgumentType::string ? Json("installer.deb") : Json(1);
    };
    for (const auto& command : kelva::command_table()) {
        const auto& arguments = command.arguments;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string key(arguments[i].key);
            const std::string prefix = "invalid args `" + key + "` for command `" + std::string(command.name) + "`: ";
            Json args = Json::object();
            for (std::size_t j = 0; j < i; ++j) args[std::string(arguments[j].key)] = good(arguments[j].type);
            if (arguments[i].required) {
                const auto missing = kelva::dispatch_command(app, command.name, args);
                ASSERT_TRUE(missing && !missing->ok()) << command.name << " without " << key;
                EXPECT_EQ(missing->error_text(),
                          prefix + "command " + std::string(command.name) + " missing required key " + key);
            }
            for (std::size_t j = i; j < arguments.size(); ++j) args[std::string(arguments[j].key)] = Json::array();
            const auto wrong = kelva::dispatch_command(app, command.name, args);
            ASSERT_TRUE(wrong && !wrong->ok()) << command.name << " with " << key << " an array";
            EXPECT_EQ(wrong->error_text().rfind(prefix, 0), 0u) << wrong->error_text();
        }
    }
}

} // namespace
