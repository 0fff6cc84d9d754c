#include "core/load_failure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace {

using webshell::CrashHistory;
using webshell::ErrorPage;
using webshell::LoadFailure;

std::string page(LoadFailure kind, std::string address, std::string reason = "", std::string background = "#ffffff")
{
    return webshell::error_page_html(ErrorPage{kind, std::move(address), reason, "en"}, "Product <b>", background);
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

// The section of `language`, from its opening tag to its end.
std::string section(const std::string& html, const std::string& language)
{
    const auto start = html.find("<section lang=\"" + language + "\"");
    if (start == std::string::npos) return {};
    return html.substr(start, html.find("</section>", start) - start);
}

// Two languages, as an application would give them: a right-to-left one first.
webshell::PageWords right_to_left_words()
{
    webshell::PageWords words = webshell::neutral_page_words();
    words.language = "fa";
    words.right_to_left = true;
    words.no_answer = {"FA-HEADING", "FA-EXPLANATION", "FA-CAUSE"};
    words.try_again = "FA-AGAIN";
    words.separator = "FA-SEP";
    words.certificate_reasons.expired = "FA-EXPIRED";
    words.certificate_reasons.wrong_host = "FA-HOST";
    words.process_crashed = "FA-CRASHED";
    words.over_memory_limit = "FA-MEMORY";
    return words;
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
    EXPECT_EQ(html.find("\"><script"), std::string::npos);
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

TEST(ErrorPage, ShowsTheEnginesMessageOnceInTheSectionOfItsLanguageAndTheCauseInTheOthers)
{
    const std::array<webshell::PageWords, 2> words{right_to_left_words(), webshell::neutral_page_words()};
    const std::string message = "Could not connect: Connection refused";
    const std::string html = webshell::error_page_html(
        ErrorPage{LoadFailure::no_answer, "https://panel.example/", message, "en"}, "Product", "#ffffff", words);
    EXPECT_EQ(count(html, message), 1u);
    const std::string persian = section(html, "fa");
    const std::string english = section(html, "en");
    EXPECT_NE(persian.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(english.find("dir=\"ltr\""), std::string::npos);
    EXPECT_NE(persian.find("<h1>FA-HEADING</h1>"), std::string::npos);
    EXPECT_NE(persian.find("<p class=\"reason\">FA-CAUSE</p>"), std::string::npos);
    EXPECT_NE(persian.find(">FA-AGAIN</a>"), std::string::npos);
    EXPECT_NE(english.find("<h1>The server did not answer</h1>"), std::string::npos);
    EXPECT_NE(english.find("<p class=\"reason\">" + message + "</p>"), std::string::npos);
    EXPECT_LT(html.find("<section lang=\"fa\""), html.find("<section lang=\"en\""));
    EXPECT_NE(html.find("<p class=\"detail\" dir=\"auto\"></p>"), std::string::npos) << "no detail apart";
}

TEST(ErrorPage, AMessageInALanguageOfNoSectionStandsApartOnce)
{
    const std::array<webshell::PageWords, 2> words{right_to_left_words(), webshell::neutral_page_words()};
    const std::string html = webshell::error_page_html(
        ErrorPage{LoadFailure::no_answer, "https://panel.example/", "Verbindung verweigert", "de"}, "Product", "#fff",
        words);
    EXPECT_EQ(count(html, "Verbindung verweigert"), 1u);
    EXPECT_NE(html.find("<p class=\"detail\" dir=\"auto\">Verbindung verweigert</p>"), std::string::npos);
    EXPECT_NE(section(html, "fa").find("<p class=\"reason\">FA-CAUSE</p>"), std::string::npos);
    EXPECT_NE(section(html, "en").find("<p class=\"reason\">the server could not be reached</p>"), std::string::npos);
}

TEST(ErrorPage, TheLayersOwnReasonsAreInEachLanguagesWords)
{
    const std::array<webshell::PageWords, 2> words{right_to_left_words(), webshell::neutral_page_words()};
    ErrorPage refused{LoadFailure::certificate, "https://panel.example/", "", ""};
    refused.certificate_problems = webshell::CertificateProblem::wrong_host | webshell::CertificateProblem::expired;
    const std::string html = webshell::error_page_html(refused, "Product", "#fff", words);
    EXPECT_NE(section(html, "fa").find(">FA-HOSTFA-SEPFA-EXPIRED</p>"), std::string::npos);
    EXPECT_NE(section(html, "en").find(">the certificate does not belong to this host; the certificate has expired</p>"),
              std::string::npos);

    refused.certificate_problems = 0;
    EXPECT_NE(webshell::error_page_html(refused, "Product", "#fff").find(">the certificate could not be verified</p>"),
              std::string::npos);

    ErrorPage crashed{LoadFailure::crashed, "https://panel.example/", "", ""};
    crashed.over_memory_limit = true;
    const std::string after_crash = webshell::error_page_html(crashed, "Product", "#fff", words);
    EXPECT_NE(section(after_crash, "fa").find(">FA-MEMORY</p>"), std::string::npos);
    EXPECT_NE(section(after_crash, "en").find(">the page used more memory than it may</p>"), std::string::npos);
}

TEST(ErrorPage, WithoutWordsOfItsOwnAnApplicationGetsTheNeutralEnglish)
{
    const std::string html = page(LoadFailure::offline, "https://a.example/");
    EXPECT_EQ(count(html, "<section"), 1u);
    EXPECT_NE(html.find("<section lang=\"en\" dir=\"ltr\">"), std::string::npos);
    EXPECT_NE(html.find("<h1>No network connection</h1>"), std::string::npos);
    // Nothing outside ASCII: no language of some application slipped into the layer.
    EXPECT_TRUE(std::all_of(html.begin(), html.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(ErrorPage, TheMessageLanguageIsTheLocalesAndEnglishWhenUntranslated)
{
    const std::pair<const char*, const char*> rows[] = {
        {"fa_IR.UTF-8", "fa"}, {"de_DE@euro", "de"}, {"en_US", "en"}, {"C", "en"}, {"C.UTF-8", "en"}, {"POSIX", "en"}, {"", "en"}, {"fa", "fa"},
    };
    for (const auto& [locale, language] : rows) EXPECT_EQ(webshell::message_language(locale), language) << locale;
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
