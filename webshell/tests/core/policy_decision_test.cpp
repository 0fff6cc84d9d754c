/*
 * Checks who may run a command: admits looks up the command's grants and compares the caller's
 * window and origin with them, taking the page either as local or as remote. A remote grant names
 * its pattern by position in the pattern list, so the tables below depend on each other's order.
 * Most tests go through admits with constexpr tables; the pattern test calls matches directly with
 * origins already split into parts. The last test fixes the wording of a refusal.
 */
#include "webshell/policy.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using webshell::Caller;
using webshell::CommandGrants;
using webshell::Grant;
using webshell::PageContext;
using webshell::Policy;
using webshell::RemotePattern;

constexpr std::string_view local_origin = "example-app://localhost";

// Shaped like the shipped policy: panel host exactly, any subdomain of the
// platform domain, and the embedded assets, all for the window "main".
constexpr std::array<RemotePattern, 2> patterns{{
    {"https", "panel.example.org", false},
    {"https", "example.org", true},
}};
// The last field is an index into patterns: 0 is the exact panel host, 1 the subdomains of
// example.org. Local grants need no pattern and carry -1. Reordering patterns without changing
// these numbers would move the grants to other hosts.
constexpr std::array<Grant, 3> main_window_grants{{
    {"main", PageContext::local, -1},
    {"main", PageContext::remote, 0},
    {"main", PageContext::remote, 1},
}};
constexpr std::array<CommandGrants, 2> commands{{
    {"tts_available", main_window_grants},
    {"app_update_begin", main_window_grants},
}};
constexpr Policy policy{patterns, commands};

// Both arguments after the command are string views, so a caller may pass temporaries: they live
// until the call has returned.
bool admitted(std::string_view command, std::string_view window, std::string_view origin)
{
    return webshell::admits(policy, local_origin, command, Caller{window, origin});
}

TEST(PolicyDecision, JudgesTheCallingPageAndWindow)
{
    struct Row {
        std::string origin;
        std::string window;
        bool expected;
    };
    const Row rows[] = {
        // Admitted.
        {"https://panel.example.org", "main", true},
        {"https://panel.example.org:443", "main", true},
        {"https://x.example.org", "main", true},
        {"https://a.b.example.org", "main", true},
        {"https://a.b.example.org:443", "main", true},
        {"example-app://localhost", "main", true},
        // The same host written in upper case is the same host.
        {"https://PANEL.example.org", "main", true},
        {"HTTPS://X.EXAMPLE.ORG", "main", true},
        // Other ports.
        {"https://panel.example.org:8443", "main", false},
        {"https://x.example.org:444", "main", false},
        {"https://panel.example.org:80", "main", false},
        // Plain http.
        {"http://panel.example.org", "main", false},
        {"http://panel.example.org:443", "main", false},
        {"http://x.example.org", "main", false},
        // The bare domain and look-alikes.
        {"https://example.org", "main", false},
        {"https://evilexample.org", "main", false},
        {"https://example.org.evil.com", "main", false},
        {"https://panel.example.org.evil.com", "main", false},
        {"https://.example.org", "main", false},
        {"https://a..example.org", "main", false},
        {"https://..example.org", "main", false},
        {"https://panel.example.ioo", "main", false},
        {"https://panel-example.org", "main", false},
        // Trailing dots name another origin.
        {"https://panel.example.org.", "main", false},
        {"https://x.example.org.", "main", false},
        // Userinfo, paths and other trimmings are not origins.
        {"https://user@panel.example.org", "main", false},
        {"https://panel.example.org@evil.com", "main", false},
        {"https://evil.com@panel.example.org", "main", false},
        {"https://panel.example.org/", "main", false},
        {"https://panel.example.org/app/workspace-admin", "main", false},
        {"https://panel.example.org?x", "main", false},
        // Addresses instead of names.
        {"https://127.0.0.1", "main", false},
        {"https://[::1]", "main", false},
        {"https://[::ffff:127.0.0.1]", "main", false},
        {"https://2130706433", "main", false},
        // Frames without a usable origin.
        {"null", "main", false},
        {"", "main", false},
        // Another window, even for trusted pages.
        {"https://panel.example.org", "other", false},
        {"https://panel.example.org", "Main", false},
        {"https://panel.example.org", "", false},
        {"example-app://localhost", "other", false},
        // Only the exact local origin is local.
        {"example-app://localhost.evil", "main", false},
        {"example-app://other", "main", false},
        {"example-app://localhost:1234", "main", false},
        {"EXAMPLE-APP://localhost", "main", false},
        {"example-app://localhost/", "main", false},
        {"https://localhost", "main", false},
    };
    // The window and origin are printed on failure because a loop over rows would otherwise report
    // the same source position for each of them.
    for (const auto& row : rows)
        EXPECT_EQ(admitted("tts_available", row.window, row.origin), row.expected)
            << "origin `" << row.origin << "` window `" << row.window << "`";
}

TEST(PolicyDecision, MatchesCommandNamesByteForByte)
{
    // The name is a std::string, not a C string, so that a row can hold a NUL byte.
    struct Row {
        std::string command;
        bool expected;
    };
    // The near misses cover letter case, added whitespace, a prefix, a longer name and another
    // separator. The last row gives its length as 14, the 13 letters plus the NUL; without the
    // length the text would stop at the NUL and equal the granted name.
    const Row rows[] = {
        {"tts_available", true},
        {"app_update_begin", true},
        {"TTS_AVAILABLE", false},
        {"Tts_available", false},
        {"tts_available ", false},
        {" tts_available", false},
        {"tts_available\n", false},
        {"tts_availabl", false},
        {"tts_", false},
        {"", false},
        {"tts_available_extra", false},
        {"tts-available", false},
        {"tts_speak", false},
        {std::string("tts_available\0", 14), false},
    };
    // Each name is tried from a remote and from the local page, since a looser comparison on
    // either route would let a near miss through.
    for (const auto& row : rows) {
        EXPECT_EQ(admitted(row.command, "main", "https://panel.example.org"), row.expected) << "`" << row.command << "`";
        EXPECT_EQ(admitted(row.command, "main", local_origin), row.expected) << "`" << row.command << "`";
    }
}

TEST(PolicyDecision, RefusesWhatNoGrantCovers)
{
    // A command granted only to local pages is refused to the panel, and the
    // other way round: each grant is judged on its own context.
    static constexpr std::array<Grant, 1> local_only{{{"main", PageContext::local, -1}}};
    // Index 0 is the exact host, so x.example.org is refused for this command although pattern 1
    // would match it.
    static constexpr std::array<Grant, 1> panel_only{{{"main", PageContext::remote, 0}}};
    // A grant that points past the pattern list admits nothing.
    static constexpr std::array<Grant, 1> dangling{{{"main", PageContext::remote, 7}}};
    // The tables in this test are static because a constexpr object may refer only to objects with
    // static storage, and the policy refers to these arrays rather than holding them.
    static constexpr std::array<CommandGrants, 3> table{{
        {"local_only", local_only},
        {"panel_only", panel_only},
        {"dangling", dangling},
    }};
    static constexpr Policy narrow{patterns, table};
    // The window is fixed to "main", which the three grants name, so a refusal below can come only
    // from the origin or the pattern index. The lambda hides the function of the same name, hence
    // the qualified call inside it.
    const auto admits = [&](std::string_view command, std::string_view origin) {
        return webshell::admits(narrow, local_origin, command, Caller{"main", origin});
    };
    EXPECT_TRUE(admits("local_only", local_origin));
    EXPECT_FALSE(admits("local_only", "https://panel.example.org"));
    EXPECT_TRUE(admits("panel_only", "https://panel.example.org"));
    EXPECT_FALSE(admits("panel_only", "https://x.example.org"));
    EXPECT_FALSE(admits("panel_only", local_origin));
    EXPECT_FALSE(admits("dangling", "https://panel.example.org"));
    EXPECT_FALSE(admits("dangling", "https://x.example.org"));
}

// matches expects an origin as parse_origin leaves it, with the default port already removed. An
// origin that still carries 443 is therefore refused even for https, and a subdomain pattern does
// not cover its own bare domain.
TEST(PolicyDecision, PatternsFixSchemeHostAndDefaultPort)
{
    const auto origin = [](std::string scheme, std::string host, std::optional<unsigned> port) {
        return webshell::Origin{std::move(scheme), std::move(host), port};
    };
    const RemotePattern exact{"https", "panel.example.org", false};
    const RemotePattern subdomains{"https", "example.org", true};
    EXPECT_TRUE(webshell::matches(exact, origin("https", "panel.example.org", std::nullopt)));
    EXPECT_FALSE(webshell::matches(exact, origin("https", "x.panel.example.org", std::nullopt)));
    EXPECT_FALSE(webshell::matches(exact, origin("https", "panel.example.org", 443u)));
    EXPECT_FALSE(webshell::matches(exact, origin("http", "panel.example.org", std::nullopt)));
    EXPECT_TRUE(webshell::matches(subdomains, origin("https", "deep.a.b.example.org", std::nullopt)));
    EXPECT_FALSE(webshell::matches(subdomains, origin("https", "example.org", std::nullopt)));
    EXPECT_FALSE(webshell::matches(subdomains, origin("https", "[x.example.org]", std::nullopt)));
    // With an empty host, a plain suffix test would look for "." alone and accept a host such as
    // "x."; such a pattern must match nothing.
    EXPECT_FALSE(webshell::matches(RemotePattern{"https", "", true}, origin("https", "x.", std::nullopt)));
}

// The name is inserted without trimming or folding, so a trailing space gives two spaces in the
// text, and so does an empty name.
TEST(PolicyDecision, RefusalTextCarriesTheNameAsGiven)
{
    EXPECT_EQ(webshell::refusal_text("tts_available"), "Command tts_available not allowed by ACL");
    EXPECT_EQ(webshell::refusal_text("TTS_Available "), "Command TTS_Available  not allowed by ACL");
    EXPECT_EQ(webshell::refusal_text(""), "Command  not allowed by ACL");
}

} // namespace
