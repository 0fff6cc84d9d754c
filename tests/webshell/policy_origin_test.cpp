/*
 * Runs tables of origin texts through parse_origin and same_origin and compares the outcome with
 * what the row states. The first table fixes the reduced form of accepted texts, the second lists
 * texts that must give no origin, and the third says which pairs count as one origin. Rows share
 * no state and a failure prints the row's text, so a new case is just a new row in the fitting
 * table.
 */
#include "webshell/policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using webshell::Origin;
using webshell::parse_origin;

struct Parsed {
    std::string scheme;
    std::string host;
    // Empty when the text names no port and also when it names the scheme's own: https with :443
    // gives none, https with :80 gives 80.
    std::optional<unsigned> port;
};

TEST(OriginParse, ReducesToSchemeHostAndNonDefaultPort)
{
    struct Row {
        std::string text;
        Parsed expected;
    };
    // Scheme and host come out in lower case, the hex digits of a bracketed address too, and the
    // brackets stay. A trailing dot is kept, so that host differs from the one without it. Ports 1
    // and 65535 are the ends of the range; 0 and 65536 stand in the refusing table.
    const Row rows[] = {
        {"https://panel.kelva.io", {"https", "panel.kelva.io", std::nullopt}},
        {"https://panel.kelva.io:443", {"https", "panel.kelva.io", std::nullopt}},
        {"https://panel.kelva.io:8443", {"https", "panel.kelva.io", 8443}},
        {"https://panel.kelva.io:80", {"https", "panel.kelva.io", 80}},
        {"http://panel.kelva.io:80", {"http", "panel.kelva.io", std::nullopt}},
        {"http://panel.kelva.io:443", {"http", "panel.kelva.io", 443}},
        {"HTTPS://Panel.KELVA.io", {"https", "panel.kelva.io", std::nullopt}},
        {"https://panel.kelva.io.", {"https", "panel.kelva.io.", std::nullopt}},
        {"https://panel.kelva.io:1", {"https", "panel.kelva.io", 1}},
        {"https://panel.kelva.io:65535", {"https", "panel.kelva.io", 65535}},
        {"kelva-app://localhost", {"kelva-app", "localhost", std::nullopt}},
        {"https://127.0.0.1", {"https", "127.0.0.1", std::nullopt}},
        {"https://[::1]", {"https", "[::1]", std::nullopt}},
        {"https://[FE80::1]:8443", {"https", "[fe80::1]", 8443}},
    };
    for (const auto& row : rows) {
        const std::optional<Origin> origin = parse_origin(row.text);
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(origin) << row.text;
        EXPECT_EQ(origin->scheme, row.expected.scheme) << row.text;
        EXPECT_EQ(origin->host, row.expected.host) << row.text;
        EXPECT_EQ(origin->port, row.expected.port) << row.text;
    }
}

TEST(OriginParse, RefusesAnythingButSchemeHostAndPort)
{
    const std::string rows[] = {
        "",
        "null",
        "panel.kelva.io",
        "https:panel.kelva.io",
        "https:/panel.kelva.io",
        "https://",
        "https://:443",
        "://panel.kelva.io",
        "1https://panel.kelva.io",
        "https://panel.kelva.io/",
        "https://panel.kelva.io/app",
        "https://panel.kelva.io?x=1",
        "https://panel.kelva.io#top",
        "https://user@panel.kelva.io",
        "https://user:pw@panel.kelva.io",
        "https://panel.kelva.io:",
        "https://panel.kelva.io:0",
        "https://panel.kelva.io:65536",
        "https://panel.kelva.io:99999999999999999999",
        "https://panel.kelva.io:-1",
        "https://panel.kelva.io:+443",
        "https://panel.kelva.io:44x",
        "https://panel.kelva.io:443:443",
        "https://panel.kelva.io :443",
        "https://panel%2ekelva.io",
        "https://panel.kelva.io\n",
        " https://panel.kelva.io",
        "https://pan\xc3\xa9l.kelva.io",
        "https://[::1",
        "https://[]",
        "https://[::1]x",
        "https://[::1]:0",
        "https://[not:hex]",
        std::string("https://panel.kelva.io\0.evil.com", 32),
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
    // Equal texts are not enough: "null" and the empty text parse to no origin, so they are not
    // even the same as themselves. Hosts must match whole; one that merely begins with the other
    // is different.
    const Row rows[] = {
        {"https://panel.kelva.io", "https://panel.kelva.io", true},
        {"https://panel.kelva.io", "HTTPS://Panel.Kelva.IO:443", true},
        {"kelva-app://localhost", "kelva-app://localhost", true},
        {"https://a.b.kelva.io", "https://panel.kelva.io", false},
        {"https://panel.kelva.io", "http://panel.kelva.io", false},
        {"https://panel.kelva.io", "https://panel.kelva.io:8443", false},
        {"https://panel.kelva.io", "https://panel.kelva.io.evil.test", false},
        {"null", "null", false},
        {"", "", false},
        {"https://panel.kelva.io", "", false},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::same_origin(row.a, row.b), row.same) << row.a << " / " << row.b;
}

} // namespace
