#include "core/load_failure.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using webshell::CrashHistory;
using webshell::ErrorPage;
using webshell::LoadFailure;

std::string page(LoadFailure kind, std::string address, std::string reason = "", std::string background = "#ffffff")
{
    return webshell::error_page_html(ErrorPage{kind, std::move(address), reason, reason}, "Product <b>", background);
}

TEST(ErrorPage, NamesTheKindAndTheAddressAndLinksTryAgainToIt)
{
    const std::string html = page(LoadFailure::no_answer, "https://panel.example/app?x=1&y=2", "Connection refused");
    EXPECT_NE(html.find("<html data-kind=\"no-answer\">"), std::string::npos);
    EXPECT_NE(html.find("href=\"https://panel.example/app?x=1&amp;y=2\""), std::string::npos);
    EXPECT_NE(html.find("<p class=\"reason\">Connection refused</p>"), std::string::npos);
    EXPECT_NE(html.find("<title>Product &lt;b&gt;</title>"), std::string::npos);
    EXPECT_EQ(html.find("{{"), std::string::npos);
}

TEST(ErrorPage, HostileTextStaysText)
{
    // An address or a reason that tries to close the attribute, open a tag or
    // smuggle in a template marker for a later substitution.
    const std::string hostile = "https://x.example/\"><script>alert(1)</script>{{reason_en}}'";
    const std::string html = page(LoadFailure::other, hostile, "<img src=x onerror=alert(1)>{{address}}");
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("\"><"), std::string::npos);
    EXPECT_EQ(html.find("{{"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
}

TEST(ErrorPage, OnlyWebAddressesBecomeTheTryAgainLink)
{
    for (const char* address : {"javascript:alert(1)", "data:text/html,<b>", "JAVASCRIPT:alert(1)", "file:///etc/passwd", ""}) {
        const std::string html = page(LoadFailure::other, address);
        EXPECT_NE(html.find("href=\"#\""), std::string::npos) << address;
        EXPECT_EQ(html.find("href=\"javascript"), std::string::npos) << address;
    }
    EXPECT_NE(page(LoadFailure::other, "HTTP://panel.example/").find("href=\"HTTP://panel.example/\""), std::string::npos);
}

TEST(ErrorPage, TakesOnlyAPlainColourAsBackground)
{
    EXPECT_NE(page(LoadFailure::offline, "https://a.example/", "", "#0a1B2c").find("background: #0a1B2c;"), std::string::npos);
    for (const char* colour : {"red; } body { display:none", "#12345g", "#1234", "", "url(x)"})
        EXPECT_NE(page(LoadFailure::offline, "https://a.example/", "", colour).find("background: #ffffff;"), std::string::npos)
            << colour;
}

TEST(Retries, GrowFromOneSecondToAMinuteAndWaitForTheUserWhereTheyMust)
{
    const unsigned expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (unsigned attempt = 0; attempt < std::size(expected); ++attempt)
        EXPECT_EQ(webshell::retry_delay_seconds(attempt), expected[attempt]) << attempt;
    EXPECT_EQ(webshell::retry_delay_seconds(1000), 60u);
    EXPECT_FALSE(webshell::retries_by_itself(LoadFailure::certificate));
    EXPECT_FALSE(webshell::retries_by_itself(LoadFailure::crashed));
    EXPECT_TRUE(webshell::retries_by_itself(LoadFailure::offline));
    EXPECT_TRUE(webshell::retries_by_itself(LoadFailure::no_answer));
}

TEST(CrashHistory, TheThirdCrashWithinAMinuteStopsReloads)
{
    using namespace std::chrono_literals;
    CrashHistory history;
    const auto t0 = CrashHistory::Clock::time_point{} + 1h;
    EXPECT_TRUE(history.record(t0));
    EXPECT_TRUE(history.record(t0 + 10s));
    EXPECT_FALSE(history.record(t0 + 59s));
    // A minute after the first, two remain in the window: still too many.
    EXPECT_FALSE(history.record(t0 + 61s));

    CrashHistory spread;
    EXPECT_TRUE(spread.record(t0));
    EXPECT_TRUE(spread.record(t0 + 40s));
    EXPECT_TRUE(spread.record(t0 + 80s));
    EXPECT_TRUE(spread.record(t0 + 130s));
}

} // namespace
