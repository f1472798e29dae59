#include <gtest/gtest.h>

#include <string>

#include "mapview/widgets/ColorUtils.h"
#include "support/LogCapture.h"

namespace Velm::MapView {
namespace {

struct ColorCase {
    std::string text;
    int r, g, b, a;
    bool logged;
};

TEST(ColorUtilsTest, ReadsVenueColourTexts) {
    const ColorCase cases[] = {
        {"#1A2B3C", 26, 43, 60, 255, false},
        {"1A2B3C80", 26, 43, 60, 128, false},
        {"#1a2b3c80", 26, 43, 60, 128, false},
        {"#FFFFFF", 255, 255, 255, 255, false},
        {"", 0, 0, 0, 0, false},
        // Seven digits: no alpha pair, so opaque; the odd length is logged.
        {"#1A2B3C8", 26, 43, 60, 255, true},
        // Too long: the first three pairs, opaque.
        {"#1A2B3C4D5E", 26, 43, 60, 255, true},
        // Short texts: what is there is read, the missing pairs are 0.
        {"#FFF", 255, 0, 0, 255, true},
        {"#", 0, 0, 0, 255, true},
        {"12", 18, 0, 0, 255, true},
        // Not hexadecimal: that pair reads 0, the rest as usual.
        {"#ZZ2B3C", 0, 43, 60, 255, true},
        {"#1A2B3CZZ", 26, 43, 60, 255, true},
        {"red", 0, 0, 0, 255, true},
        // A leading space shifts every pair: eight characters, the last pair the alpha.
        {" #1A2B3C", 0, 26, 43, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        Testing::LogCapture log;
        int r = -1, g = -1, b = -1, a = -1;
        ColorUtils::getRGBAFromHexString(c.text, &r, &g, &b, &a);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(log.containsFragment("is not #RRGGBB or #RRGGBBAA"), c.logged);
    }
}

TEST(ColorUtilsTest, NullOutPointersAreSkipped) {
    int g = -1;
    ColorUtils::getRGBAFromHexString("#1A2B3C", nullptr, &g, nullptr, nullptr);
    EXPECT_EQ(g, 43);
    int a = -1;
    ColorUtils::getRGBAFromHexString("", nullptr, nullptr, nullptr, &a);
    EXPECT_EQ(a, 0);
    ColorUtils::getRGBAFromHexString("#1A", nullptr, nullptr, nullptr, nullptr);
}

TEST(ColorUtilsTest, AHugeTextIsLoggedShort) {
    Testing::LogCapture log;
    int r = -1;
    ColorUtils::getRGBAFromHexString("#" + std::string(100000, 'A'), &r);
    EXPECT_EQ(r, 170);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_LT(log.records()[0].message.size(), 200u);
}

} // namespace
} // namespace Velm::MapView
