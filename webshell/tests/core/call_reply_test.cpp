// The reply to a call as the page API reads it: every key the shell writes is
// one the page API reads, under the same name.

#include "core/call_reply.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

using webshell::Json;
using webshell::Outcome;

std::set<std::string> keys_read_by_the_page_api()
{
    std::ifstream in(WEBSHELL_PAGE_API_SCRIPT, std::ios::binary);
    EXPECT_TRUE(in);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::set<std::string> keys;
    const std::regex read(R"(\breply\.(\w+)\b(?!\())"); // reply.json() is the response's own
    for (auto it = std::sregex_iterator(text.begin(), text.end(), read); it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1]);
    return keys;
}

TEST(CallReply, CarriesTheKeysThePageApiReads)
{
    std::set<std::string> written;
    for (const Outcome& outcome : {Outcome::result(Json::array({1})), Outcome::error("no tts backend")}) {
        const Json reply = Json::parse(webshell::call_reply_body(outcome, 3));
        for (const auto& [key, value] : reply.items()) written.insert(key);
        EXPECT_EQ(reply.at("stream_lines"), 3);
    }
    EXPECT_EQ(written, keys_read_by_the_page_api());
}

TEST(CallReply, IllFormedUtf8BecomesReplacementCharacters)
{
    const Json reply = Json::parse(webshell::call_reply_body(Outcome::error("bad \xFF name"), 0));
    EXPECT_EQ(reply.at("error"), "bad \xEF\xBF\xBD name");
}

} // namespace
