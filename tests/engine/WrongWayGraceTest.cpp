// What the wrong-way check remembers of the walk across updates.
#include <gtest/gtest.h>

#include "engine/WrongWayGrace.h"

namespace Velm::Engine {
namespace {

using Routing::Point;

// Headings that face along a walk of a bearing, as the wrong-way check reads
// them: 360 - bearing.
constexpr float kAlongNorth = 0.0f; // along a walk of bearing 0
constexpr float kAlongSouth = 180.0f; // along a walk of bearing 180

TEST(WrongWayGraceTest, JustRoundASharpBendTheWalkBeforeItStillCountsWithinTheGrace) {
    WrongWayGrace grace;
    const float metres6 = 6.0f;
    EXPECT_FALSE(grace.excuses(180.0f, kAlongNorth)) << "nothing observed yet";

    grace.observe(0.0f, Point(0, 0, 0), metres6);
    EXPECT_TRUE(grace.excuses(180.0f, kAlongNorth)) << "the walk turned sharply; facing the walk before it";
    EXPECT_FALSE(grace.excuses(180.0f, kAlongSouth)) << "facing neither way the walk went";
    EXPECT_FALSE(grace.excuses(60.0f, kAlongSouth)) << "a turn of 60 degrees is no sharp bend";

    grace.observe(180.0f, Point(0, 0, 0), metres6); // the bend, remembered where it was seen
    grace.observe(180.0f, Point(0, 5, 0), metres6);
    EXPECT_TRUE(grace.excuses(180.0f, kAlongNorth)) << "5 m past the bend";
    grace.observe(180.0f, Point(0, 7, 0), metres6);
    EXPECT_FALSE(grace.excuses(180.0f, kAlongNorth)) << "7 m past the bend the grace is over";

    grace.observe(0.0f, Point(0, 7, 0), metres6);
    grace.forget();
    EXPECT_FALSE(grace.excuses(180.0f, kAlongNorth)) << "a new route forgets the old walk";
}

TEST(WrongWayGraceTest, ABendIsMoreThan110DegreesEitherWayRoundNorth) {
    struct Case {
        float a, b;
        bool sharp;
    };
    const Case cases[] = {{0, 110, false}, {0, 111, true}, {350, 100, false}, {350, 230, true}, {10, 200, true}};
    for (const Case& c : cases) EXPECT_EQ(WrongWayGrace::isSharpBend(c.a, c.b), c.sharp) << c.a << " " << c.b;
}

} // namespace
} // namespace Velm::Engine
