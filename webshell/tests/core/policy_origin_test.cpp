/*
 * Checks how origin text is split into scheme, host and port, and how two origins are compared.
 * parse_origin lowers the case of scheme and host and leaves the port empty when it is the
 * scheme's default, so equal origins end up with equal parts. Text with anything beyond those
 * three parts yields no origin at all. same_origin is then tested on unparsed text, including text
 * that parse_origin refuses.
 */
#include "webshell/policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using webshell::Origin;
using webshell::parse_origin;

// An empty port means the default of the scheme, not that the text had no port.
struct Parsed {
    std::string scheme;
    std::string host;
    std::optional<unsigned> port;
};

TEST(OriginParse, ReducesToSchemeHostAndNonDefaultPort)
{
    struct Row {
        std::string text;
        Parsed expected;
    };
    // The default depends on the scheme: 443 vanishes after https but is kept after http, and 80
    // the other way round. A trailing dot stays part of the host, and an IPv6 address keeps its
    // brackets.
    const Row rows[] = {
        {"https://panel.example.org", {"https", "panel.example.org", std::nullopt}},
        {"https://panel.example.org:443", {"https", "panel.example.org", std::nullopt}},
        {"https://panel.example.org:8443", {"https", "panel.example.org", 8443}},
        {"https://panel.example.org:80", {"https", "panel.example.org", 80}},
        {"http://panel.example.org:80", {"http", "panel.example.org", std::nullopt}},
        {"http://panel.example.org:443", {"http", "panel.example.org", 443}},
        {"HTTPS://Panel.EXAMPLE.org", {"https", "panel.example.org", std::nullopt}},
        {"https://panel.example.org.", {"https", "panel.example.org.", std::nullopt}},
        {"https://panel.example.org:1", {"https", "panel.example.org", 1}},
        {"https://panel.example.org:65535", {"https", "panel.example.org", 65535}},
        {"example-app://localhost", {"example-app", "localhost", std::nullopt}},
        {"https://127.0.0.1", {"https", "127.0.0.1", std::nullopt}},
        {"https://[::1]", {"https", "[::1]", std::nullopt}},
        {"https://[FE80::1]:8443", {"https", "[fe80::1]", 8443}},
    };
    for (const auto& row : rows) {
        const std::optional<Origin> origin = parse_origin(row.text);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(origin) << row.text;
        EXPECT_EQ(origin->scheme, row.expected.scheme) << row.text;
        EXPECT_EQ(origin->host, row.expected.host) << row.text;
        EXPECT_EQ(origin->port, row.expected.port) << row.text;
    }
}

TEST(OriginParse, RefusesAnythingButSchemeHostAndPort)
{
    // Ports run from 1 to 65535, so 0 and 65536 are refused, and the twenty-digit number must not
    // wrap round into that range. Signs, spaces and an empty port are refused too. The last row
    // gives a length to keep the NUL inside the text; read as a C string it would be a valid
    // origin.
    const std::string rows[] = {
        "",
        "null",
        "panel.example.org",
        "https:panel.example.org",
        "https:/panel.example.org",
        "https://",
        "https://:443",
        "://panel.example.org",
        "1https://panel.example.org",
        "https://panel.example.org/",
        "https://panel.example.org/app",
        "https://panel.example.org?x=1",
        "https://panel.example.org#top",
        "https://user@panel.example.org",
        "https://user:pw@panel.example.org",
        "https://panel.example.org:",
        "https://panel.example.org:0",
        "https://panel.example.org:65536",
        "https://panel.example.org:99999999999999999999",
        "https://panel.example.org:-1",
        "https://panel.example.org:+443",
        "https://panel.example.org:44x",
        "https://panel.example.org:443:443",
        "https://panel.example.org :443",
        "https://panel%2eexample.org",
        "https://panel.example.org\n",
        " https://panel.example.org",
        "https://pan\xc3\xa9l.example.org",
        "https://[::1",
        "https://[]",
        "https://[::1]x",
        "https://[::1]:0",
        "https://[not:hex]",
        std::string("https://panel.example.org\0.evil.com", 32),
    };
    for (const auto& text : rows) EXPECT_FALSE(parse_origin(text)) << text;
}

TEST(OriginParse, SameOriginIgnoresLetterCaseAndTheDefaultPortOnly)
{
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    // Text that does not parse is the same origin as nothing, not even itself: two "null" origins
    // compare as different. A shared parent domain does not count either.
    const Row rows[] = {
        {"https://panel.example.org", "https://panel.example.org", true},
        {"https://panel.example.org", "HTTPS://Panel.Example.ORG:443", true},
        {"example-app://localhost", "example-app://localhost", true},
        {"https://a.b.example.org", "https://panel.example.org", false},
        {"https://panel.example.org", "http://panel.example.org", false},
        {"https://panel.example.org", "https://panel.example.org:8443", false},
        {"https://panel.example.org", "https://panel.example.org.evil.test", false},
        {"null", "null", false},
        {"", "", false},
        {"https://panel.example.org", "", false},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::same_origin(row.a, row.b), row.same) << row.a << " / " << row.b;
}

} // namespace
