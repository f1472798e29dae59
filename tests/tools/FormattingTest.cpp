// How the command-line tool writes times and distances, including figures no venue should have.
#include "VenueSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Pins the rounding: seconds are rounded before being split, so 59.6 becomes 60 and prints as "1
// min" with no seconds part, while 125 gives 2 x 60 + 5.
TEST(ToolFormatting, DurationsAndDistancesOfAnySizeGiveReadableText) {
    struct Case {
        double value;
        const char* duration;
        const char* distance;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // From 1e12 on the text changes to exponent form; one below that still splits, as 16666666666
    // x 60 + 39. Negative values and NaN give "?".
    const std::vector<Case> cases = {
        {0, "0 s", "0 m"},
        {59.4, "59 s", "59 m"},
        {59.6, "1 min", "60 m"},
        {125, "2 min 5 s", "125 m"},
        {999999999999.0, "16666666666 min 39 s", "999999999999 m"},
        {1e12, "1e+12 s", "1e+12 m"},
        {1e38, "1e+38 s", "1e+38 m"}, // once printed as -9223372036854775808 s
        {inf, "inf s", "inf m"},
        {-1, "?", "?"},
        {std::nan(""), "?", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Velm::Tools::formatDuration(c.value), c.duration) << c.value;
        EXPECT_EQ(Velm::Tools::formatDistance(c.value), c.distance) << c.value;
    }
}

} // namespace
