#include "core/page_retries.hpp"

#include <gtest/gtest.h>

namespace {

using webshell::ErrorPage;
using webshell::LoadFailure;
using webshell::PageRetries;

ErrorPage failed(LoadFailure kind, std::string address = "https://app.example/page")
{
    return ErrorPage{kind, std::move(address), {}, {}};
}

// Intervals grow with each error page and start again once the page is back
// or the network returns; pages that wait for the user get no timer.
TEST(PageRetries, TimedIntervalsGrowAndStartAgain)
{
    PageRetries retries;
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::no_answer)), 1u);
    retries.error_page_in();
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::offline)), 2u);
    retries.error_page_in();
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::other)), 4u);
    retries.error_page_in();
    EXPECT_EQ(retries.network_back(), "https://app.example/page");
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::offline)), 1u) << "the network's return starts again";
    retries.error_page_in();
    retries.page_back();
    EXPECT_FALSE(retries.shown());
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::offline)), 1u);
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::certificate)), std::nullopt);
    EXPECT_EQ(retries.error_page_sent(failed(LoadFailure::crashed)), std::nullopt);
}

// A retry asked for while the error page is on its way (F5 at the moment of
// failure, the network reported back several times in a row) goes out once,
// when the error page is in.
TEST(PageRetries, ARetryBeforeTheErrorPageIsInWaitsForIt)
{
    PageRetries retries;
    retries.error_page_sent(failed(LoadFailure::offline));
    EXPECT_TRUE(retries.error_page_pending());
    EXPECT_EQ(retries.retry(), std::nullopt);
    EXPECT_EQ(retries.network_back(), std::nullopt);
    EXPECT_EQ(retries.network_back(), std::nullopt);
    EXPECT_EQ(retries.error_page_in(), "https://app.example/page");
    EXPECT_FALSE(retries.error_page_pending());
    EXPECT_EQ(retries.error_page_in(), std::nullopt) << "one load for several asks";

    // Two error pages on their way: the retry waits for the last.
    retries.error_page_sent(failed(LoadFailure::offline, "https://app.example/a"));
    retries.error_page_sent(failed(LoadFailure::offline, "https://app.example/b"));
    EXPECT_EQ(retries.retry(), std::nullopt);
    EXPECT_EQ(retries.error_page_in(), std::nullopt);
    EXPECT_EQ(retries.error_page_in(), "https://app.example/b");

    // Back before the error page came: nothing is retried later.
    retries.error_page_sent(failed(LoadFailure::offline));
    EXPECT_EQ(retries.retry(), std::nullopt);
    retries.page_back();
    EXPECT_EQ(retries.error_page_in(), std::nullopt);

    // An error page that never comes (the page's process ended) holds nothing back.
    retries.error_page_sent(failed(LoadFailure::offline));
    retries.error_pages_dropped();
    EXPECT_EQ(retries.retry(), "https://app.example/page");
}

TEST(PageRetries, TheNetworkRetriesOnlyPagesThatRetryByThemselves)
{
    for (const LoadFailure kind : {LoadFailure::certificate, LoadFailure::crashed}) {
        PageRetries retries;
        retries.error_page_sent(failed(kind));
        retries.error_page_in();
        EXPECT_EQ(retries.network_back(), std::nullopt);
        EXPECT_EQ(retries.retry(), "https://app.example/page") << "the user may still ask";
    }
    PageRetries nothing_shown;
    EXPECT_EQ(nothing_shown.network_back(), std::nullopt);
    EXPECT_EQ(nothing_shown.retry(), std::nullopt);
}

} // namespace
