#include "core/zoom_levels.hpp"

#include <gtest/gtest.h>

namespace {

using webshell::format_zoom;
using webshell::parse_zoom;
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

} // namespace
