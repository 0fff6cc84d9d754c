/*
 * Checks the path from a page's request to a parsed call: the command name out of the URL path,
 * then the body, which is a JSON head with an optional raw tail carrying one large argument.
 * Malformed input must come back as an error text, never as an exception. The limits on size and
 * nesting, the repair of lone surrogates and the script text generated for the page are covered as
 * well.
 */
#include "webshell/call_request.hpp"

#include "core/page_api_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using webshell::parse_call_body;
using webshell::replace_lone_surrogates;

TEST(CallRequest, CommandNameComesFromThePath)
{
    using namespace std::string_literals;
    // An empty optional means that the path is no call path, while an empty string is a name like
    // another. Rows with a NUL use the s suffix, since a plain literal would end at the NUL when
    // turned into a string.
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows{
        {"/tts_speak", "tts_speak"},
        {"/tts_speak%20", "tts_speak "},
        {"/app.version", "app.version"},
        // Escapes are two hex digits of either case.
        {"/a%2fb%2Fc%41", "a/b/cA"},
        {"/%25", "%"},
        {"/%F0%9F%98%80%c3%a9", "\xF0\x9F\x98\x80\xC3\xA9"},
        {"/%ff", "\xFF"},
        // Names the page API sends for invoke('') and invoke('tts_available\u0000'):
        // carried whole, so that the policy refuses them by name.
        {"/", ""},
        {"/tts_available%00", "tts_available\0"s},
        {"/tts%00speak", "tts\0speak"s},
        {"/a\0b"s, "a\0b"s},
        // Not a call path at all.
        {"", std::nullopt},
        {"tts_speak", std::nullopt},
        {"/%", std::nullopt},
        {"/%4", std::nullopt},
        {"/a%2", std::nullopt},
        {"/x%", std::nullopt},
        {"/%zz", std::nullopt},
        {"/a%g1", std::nullopt},
        {"/%1g", std::nullopt},
    };
    for (const auto& [path, name] : rows) EXPECT_EQ(webshell::command_from_path(path), name) << path;
}

// A NUL ends the JSON head; the rest is the raw text of the argument named by "tail".
std::string with_tail(std::string_view head, std::string_view tail)
{
    // The NUL is added as a character; as the literal "\0" it would add nothing.
    return std::string(head) + '\0' + std::string(tail);
}

TEST(CallRequest, WellFormedEnvelopes)
{
    auto plain = parse_call_body(R"({"args":{"text":"hi"}})");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->args["text"], "hi");
    // Without a `stream` field the optional stays empty, which differs from an empty id.
    EXPECT_FALSE(plain->stream);

    auto with_stream = parse_call_body(R"({"args":{},"stream":"abc"})");
    ASSERT_TRUE(with_stream);
    EXPECT_EQ(with_stream->stream, "abc");

    // Missing args become an empty object, so commands can look up keys without a check of their
    // own; an explicit null is refused in the next test.
    auto no_args = parse_call_body("{}");
    ASSERT_TRUE(no_args);
    EXPECT_TRUE(no_args->args.is_object());
    EXPECT_TRUE(no_args->args.empty());
}

TEST(CallRequest, MalformedBodiesAreRefusedWithAReason)
{
    struct Row {
        std::string body;
        std::string reason;
    };
    // Each reason is a part of the expected message. Some rows also fix the order of the checks: a
    // hundred open brackets are not valid JSON either, yet the reason given is the nesting. A head
    // lacking its last brace stays broken even when the tail is "}", so the two are never joined
    // before parsing.
    const Row rows[] = {
        {"", "body is not JSON"},
        {"not json", "body is not JSON"},
        {R"({"args":{})", "body is not JSON"},
        {"[1,2]", "body must be a JSON object"},
        {R"("text")", "body must be a JSON object"},
        {R"({"args":[]})", "args must be an object"},
        {R"({"args":"x"})", "args must be an object"},
        {R"({"args":null})", "args must be an object"},
        {R"({"args":{},"stream":7})", "stream must be a string"},
        {R"({"args":{},"command":"tts_speak"})", "unknown field `command`"},
        {"{\"args\":{\"text\":\"\xff\"}}", "body is not JSON"},
        {with_tail(R"({"args":{}})", "AAAA"), "text after the JSON head needs a `tail` field"},
        {R"({"args":{},"tail":"data"})", "the head names a tail that is missing"},
        {R"({"args":{},"bytes":"data"})", "the head names a tail that is missing"},
        {with_tail(R"({"args":{},"tail":7})", "AAAA"), "tail must be a string"},
        {with_tail(R"({"args":{"data":"x"},"tail":"data"})", "AAAA"), "argument `data` is given twice"},
        {with_tail(R"({"args":{},"tail":"data"})", "AA\xff"), "the tail is not UTF-8 text"},
        {with_tail(R"({"args":{},"tail":"data"})", "\xed\xa0\x80"), "the tail is not UTF-8 text"}, // a surrogate
        {with_tail(R"({"args":{},"tail":"data")", "}"), "body is not JSON"}, // the head alone is the JSON
        {with_tail(std::string(100, '['), ""), "nested deeper than 64 levels"},
        {with_tail(R"({"args":{},"bytes":1})", "AAAA"), "bytes must be a string"},
        {with_tail(R"({"args":{},"tail":"a","bytes":"b"})", "AAAA"), "a call has one tail"},
        {with_tail(R"({"args":{"data":1},"bytes":"data"})", "AAAA"), "argument `data` is given twice"},
        // Numbers past the range of a double: the reader throws something other
        // than a parse error for them, and nothing may escape (found by fuzzing).
        {R"({"args":{"rate":1e400}})", "body is not JSON: "},
        {R"({"args":{"rate":-1e400}})", "body is not JSON: "},
        {R"({"args":{"total":3e877}})", "body is not JSON: "},
        {R"({"args":{"x":[1,{"y":[1e999]}]}})", "body is not JSON: "},
        {R"({"args":{},"stream":"s","extra":1e400})", "body is not JSON: "},
    };
    for (const auto& row : rows) {
        // Starts as an error with an empty text, which would fail the prefix check below if
        // nothing were assigned.
        std::expected<webshell::CallRequest, std::string> parsed = std::unexpected(std::string());
        ASSERT_NO_THROW(parsed = parse_call_body(row.body)) << row.body;
        ASSERT_FALSE(parsed) << row.body;
        EXPECT_EQ(parsed.error().rfind("malformed call: ", 0), 0u) << parsed.error();
        // The full message goes into the failure output, as a row can be refused for another
        // reason than the one it was written for.
        EXPECT_NE(parsed.error().find(row.reason), std::string::npos) << row.body << " -> " << parsed.error();
    }
}

TEST(CallRequest, ATailArrivesAsItsArgument)
{
    // Quotes, backslashes, brackets, escapes-lookalikes and NULs are plain text in a tail.
    const std::string text = std::string("\"}\\u0041[[{\0\xF0\x9F\x98\x80\n", 17) + std::string(100000, 'A');
    // The text's first part has an explicit length of 17 because it contains a NUL, which would
    // otherwise end it. Only the first NUL of the body separates head and tail, so this later one
    // must come through.
    auto parsed = parse_call_body(with_tail(R"({"args":{"filename":"x.deb"},"stream":"s","tail":"data"})", text));
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->args["data"].get<std::string>(), text);
    EXPECT_EQ(parsed->args["filename"], "x.deb");
    EXPECT_EQ(parsed->stream, "s");

    // The separator with nothing after it is an empty tail, so the argument exists and is "".
    // Without the separator the same head is refused, as its tail is missing. The head may also
    // leave out `args`.
    auto empty = parse_call_body(with_tail(R"({"tail":"data"})", ""));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->args["data"], "");
}

TEST(CallRequest, BytesArriveAsABinaryOnlyWhereTheCommandReadsBase64)
{
    // Four bytes: 0xFF, NUL, a and b. The first is not valid UTF-8, so the same content would be
    // refused as a `tail`; under `bytes` it is kept as it is.
    const std::string bytes("\xff\0ab", 4);
    auto parsed = parse_call_body(with_tail(R"({"args":{"n":1},"bytes":"data"})", bytes));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_TRUE(parsed->args["data"].is_binary());
    const auto& binary = parsed->args["data"].get_binary();
    EXPECT_EQ(std::string(binary.begin(), binary.end()), bytes);
    // Parsing does not know the command, so it only records which argument came as bytes;
    // undeclared_bytes judges that afterwards.
    EXPECT_EQ(parsed->bytes_argument, "data");

    const webshell::Base64Arguments declared{{"app_update_chunk", {"data"}}};
    // An empty result means that there is nothing to refuse.
    EXPECT_FALSE(webshell::undeclared_bytes(*parsed, "app_update_chunk", declared));
    EXPECT_EQ(webshell::undeclared_bytes(*parsed, "tts_speak", declared),
              "malformed call: `data` of `tts_speak` cannot be sent as bytes");
    // Here the command is declared but the argument is not: both names have to match.
    auto other = parse_call_body(with_tail(R"({"bytes":"text"})", bytes));
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(webshell::undeclared_bytes(*other, "app_update_chunk", declared),
              "malformed call: `text` of `app_update_chunk` cannot be sent as bytes");
    // A text tail is an ordinary string, so it passes for a command that declares no base64
    // argument.
    auto text = parse_call_body(with_tail(R"({"tail":"data"})", "QUJD"));
    ASSERT_TRUE(text) << text.error();
    EXPECT_FALSE(webshell::undeclared_bytes(*text, "tts_speak", declared));
}

TEST(CallRequest, ThePageApiCarriesTheApplicationsNamesAndBase64Arguments)
{
    using webshell::StreamDelivery;
    const webshell::PageNames names{"exampleHost", "example-app", "example-call"};
    // The names and the table are written into the script as literals, and the argument lists
    // become objects with true as each value, so that the script can look a name up directly.
    const std::string source = webshell::page_api_source(names, {{"app_update_chunk", {"data"}}, {"x", {"a", "b"}}},
                                                         "\t\n\r ", StreamDelivery::streamed);
    EXPECT_NE(source.find(R"(const globalName = "exampleHost";)"), std::string::npos);
    EXPECT_NE(source.find(R"(const endpoint = "example-call://localhost/";)"), std::string::npos);
    // A placeholder still present in the text would mean that it was not filled in.
    EXPECT_EQ(source.find("GLOBAL_NAME"), std::string::npos);
    EXPECT_EQ(source.find("CALL_ENDPOINT"), std::string::npos);
    EXPECT_NE(source.find(R"(const base64Arguments = {"app_update_chunk":{"data":true},"x":{"a":true,"b":true}};)"),
              std::string::npos);
    // The raw string expects backslash escapes: a real line break inside the quotes would make the
    // script invalid.
    EXPECT_NE(source.find(R"(const base64Skipped = "\t\n\r ";)"), std::string::npos);
    EXPECT_EQ(source.find("BASE64_"), std::string::npos);
    EXPECT_NE(source.find("const polledStreams = false;"), std::string::npos);
    // With nothing declared the constants must still be complete JavaScript, an empty object and
    // an empty string.
    const std::string empty = webshell::page_api_source(names, {}, "", StreamDelivery::polled);
    EXPECT_NE(empty.find("const base64Arguments = {};"), std::string::npos);
    EXPECT_NE(empty.find(R"(const base64Skipped = "";)"), std::string::npos);
    EXPECT_NE(empty.find("const polledStreams = true;"), std::string::npos);
    EXPECT_EQ(empty.find("POLLED_STREAMS"), std::string::npos);
}

TEST(CallRequest, BodiesPastTheLimitAreRefused)
{
    // The value alone is as long as the limit, so the 20 bytes of JSON around it push the body
    // over.
    const std::string huge = R"({"args":{"data":")" + std::string(webshell::max_call_body_bytes, 'A') + R"("}})";
    auto parsed = parse_call_body(huge);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find("larger than 32 MiB"), std::string::npos) << parsed.error();
}

TEST(CallRequest, DeepNestingIsRefusedBeforeParsing)
{
    // Builds an array inside an array and so on, `levels` deep, with every bracket closed. The
    // result is valid JSON, so only its depth can get it refused.
    auto nested = [](int levels) {
        return R"({"args":{"payload":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
    };
    // The envelope and args take two levels.
    EXPECT_TRUE(parse_call_body(nested(webshell::max_call_nesting - 2)));
    // Far deeper than the limit, so a parser that recursed once per level could run out of stack;
    // the exact message shows that the depth check answered.
    auto deep = parse_call_body(nested(100000));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "malformed call: nested deeper than 64 levels");
    // Brackets inside strings, escaped quotes included, are text.
    auto text = parse_call_body(R"({"args":{"text":"\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}})");
    EXPECT_TRUE(text) << text.error();
}

TEST(CallRequest, LoneSurrogatesBecomeReplacementCharacters)
{
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {R"("a\ud83d")", R"("a\uFFFD")"},                     // high half cut off at the end
        {R"("\ude00b")", R"("\uFFFDb")"},                     // low half alone
        {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},           // a pair stays
        {R"("\ud83d\ud83d\ude00")", R"("\uFFFD\ud83d\ude00")"}, // high, then a pair
        {R"("\\ud83d")", R"("\\ud83d")"},                     // an escaped backslash, not an escape
        {R"("\u00e9\n")", R"("\u00e9\n")"},
        {R"({"k\ud800":1})", R"({"k\uFFFD":1})"},             // keys too
        {R"("\ud83")", R"("\ud83")"},                         // malformed: left to the parser
    };
    for (const auto& row : rows) EXPECT_EQ(replace_lone_surrogates(row.in), row.out) << row.in;

    // The same through the whole parser: the escape put in is decoded to U+FFFD, which is EF BF BD
    // in UTF-8.
    auto parsed = parse_call_body(R"({"args":{"text":"x\ud83d"}})");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->args["text"], "x\xEF\xBF\xBD");
}

} // namespace
