#include "core/zoom_levels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using webshell::format_zoom;
using webshell::format_zoom_levels;
using webshell::parse_zoom;
using webshell::parse_zoom_levels;
using webshell::WheelZoom;
using webshell::ZoomLevels;
using webshell::zoom_in;
using webshell::zoom_out;

TEST(Zoom, StepsLikeABrowserAndStopsAtTheEnds)
{
    EXPECT_DOUBLE_EQ(zoom_in(1.0), 1.1);
    EXPECT_DOUBLE_EQ(zoom_in(1.1), 1.25);
    EXPECT_DOUBLE_EQ(zoom_out(1.0), 0.9);
    EXPECT_DOUBLE_EQ(zoom_out(zoom_in(1.0)), 1.0);
    EXPECT_DOUBLE_EQ(zoom_in(4.0), 4.0);
    EXPECT_DOUBLE_EQ(zoom_out(0.3), 0.3);
    // A level between steps goes to the next one either way.
    EXPECT_DOUBLE_EQ(zoom_in(1.2), 1.25);
    EXPECT_DOUBLE_EQ(zoom_out(1.2), 1.1);
}

TEST(Zoom, StoredFormRoundTripsAndRefusesWhatIsNotALevel)
{
    for (double level : {0.3, 0.67, 1.0, 1.25, 4.0}) EXPECT_EQ(parse_zoom(format_zoom(level)), level);
    for (const char* text : {"", "abc", "1,25", "nan", "inf", "-1", "0", "100", "1.5x", " 1.5"})
        EXPECT_EQ(parse_zoom(text), std::nullopt) << text;
    EXPECT_EQ(parse_zoom("1.5\n"), 1.5);
}

TEST(Zoom, LevelsByOriginRoundTripAndDropWhatIsNotSound)
{
    const ZoomLevels levels{{"https://panel.example.org", 1.25}, {"https://other.example:8443", 0.9}};
    EXPECT_EQ(format_zoom_levels(levels), "https://other.example:8443 0.9\nhttps://panel.example.org 1.25\n");
    EXPECT_EQ(parse_zoom_levels(format_zoom_levels(levels)), levels);
    // The default is what an origin without a line gets: it takes no line.
    EXPECT_EQ(format_zoom_levels({{"https://panel.example.org", 1.0}}), "");
    // Hostile or damaged lines are dropped one by one, the sound ones kept.
    const std::string text = "https://a.example 1.5\n"
                             "1.25\n"                          // the single level of earlier versions
                             "https://b.example 9\n"           // past the last step
                             "https://c.example 1.5 junk\n"
                             "no-scheme 1.1\n"
                             "https://d.example\t1.1\n"
                             " 1.1\n"
                             "https://e.example\x01 1.1\n"
                             "https://f.example 0.75";          // no newline at the end
    EXPECT_EQ(parse_zoom_levels(text), (ZoomLevels{{"https://a.example", 1.5}, {"https://f.example", 0.75}}));
    // A line for the same origin again: the later one counts.
    EXPECT_EQ(parse_zoom_levels("https://a.example 1.5\nhttps://a.example 2\n"), (ZoomLevels{{"https://a.example", 2.0}}));
    // An origin that could break the file's lines is never written.
    EXPECT_EQ(format_zoom_levels({{"https://x.example\nhttps://y.example", 2.0}, {"https://z.example 1", 2.0}}), "");
}

TEST(Zoom, WheelDeltasAddUpToWholeNotches)
{
    struct Case {
        const char* what;
        double delta;
        int times;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"a wheel's notches, one step each", 1.0, 3, {1, 1, 1}},
        {"a touchpad's twentieths: six are not a step", -0.05, 6, {0, 0, 0, 0, 0, 0}},
        {"quarters: a step at half a notch, then one a notch later", -0.25, 6, {0, -1, 0, 0, 0, -1}},
        {"a large delta is one step, not several", 3.0, 1, {1}},
    };
    for (const auto& [what, delta, times, steps] : cases) {
        WheelZoom wheel;
        std::vector<int> taken;
        for (int turn = 0; turn < times; ++turn) taken.push_back(wheel.step(delta));
        EXPECT_EQ(taken, steps) << what;
    }
    // Half a notch one way and back again leaves nothing over.
    WheelZoom wheel;
    EXPECT_EQ(wheel.step(0.4), 0);
    EXPECT_EQ(wheel.step(-0.4), 0);
    EXPECT_EQ(wheel.step(0.4), 0);
    wheel.reset();
    EXPECT_EQ(wheel.step(0.4), 0);
}

} // namespace
