// What the wrong-way check remembers of the walk and of the fixes across updates.
#include <gtest/gtest.h>

#include <vector>

#include "engine/WrongWayCheck.h"

namespace Velm::Engine {
namespace {

using Routing::Point;

// Headings that face along a walk of a bearing, as the wrong-way check reads
// them: 360 - bearing.
constexpr float kAlongNorth = 0.0f; // along a walk of bearing 0
constexpr float kAlongSouth = 180.0f; // along a walk of bearing 180

TEST(WrongWayCheckTest, JustRoundASharpBendTheWalkBeforeItStillCountsWithinTheGrace) {
    WrongWayCheck check;
    const double unitsPerMetre = 1.0; // the grace is 6 units
    EXPECT_FALSE(check.excuses(180.0f, kAlongNorth)) << "nothing observed yet";

    check.observe(0.0f, Point(0, 0, 0), unitsPerMetre);
    EXPECT_TRUE(check.excuses(180.0f, kAlongNorth)) << "the walk turned sharply; facing the walk before it";
    EXPECT_FALSE(check.excuses(180.0f, kAlongSouth)) << "facing neither way the walk went";
    EXPECT_FALSE(check.excuses(60.0f, kAlongSouth)) << "a turn of 60 degrees is no sharp bend";

    check.observe(180.0f, Point(0, 0, 0), unitsPerMetre); // the bend, remembered where it was seen
    check.observe(180.0f, Point(0, 5, 0), unitsPerMetre);
    EXPECT_TRUE(check.excuses(180.0f, kAlongNorth)) << "5 m past the bend";
    check.observe(180.0f, Point(0, 7, 0), unitsPerMetre);
    EXPECT_FALSE(check.excuses(180.0f, kAlongNorth)) << "7 m past the bend the grace is over";

    // At two units a metre, 7 units is 3.5 m past the bend.
    check.observe(0.0f, Point(0, 0, 0), 2.0);
    check.observe(180.0f, Point(0, 0, 0), 2.0);
    check.observe(180.0f, Point(0, 7, 0), 2.0);
    EXPECT_TRUE(check.excuses(180.0f, kAlongNorth)) << "the grace is in metres";

    check.forget();
    EXPECT_FALSE(check.excuses(180.0f, kAlongNorth)) << "a new route forgets the old walk";
}

TEST(WrongWayCheckTest, ABendIsMoreThan110DegreesEitherWayRoundNorth) {
    struct Case {
        float a, b;
        bool sharp;
    };
    const Case cases[] = {{0, 110, false}, {0, 111, true}, {350, 100, false}, {350, 230, true}, {10, 200, true}};
    for (const Case& c : cases) EXPECT_EQ(WrongWayCheck::isSharpBend(c.a, c.b), c.sharp) << c.a << " " << c.b;
}

TEST(WrongWayCheckTest, TheWarningNeedsTheWrongWayAtTwoFixesInARowAndANewRouteStartsTheCountAgain) {
    enum Event { Fix, Found, NotFound, Forget };
    struct Case {
        const char* why;
        std::vector<Event> events;
        bool warnsLast;
    };
    const Case cases[] = {
        {"one fix", {Fix, Found}, false},
        {"two fixes in a row", {Fix, Found, Fix, Found}, true},
        {"two updates for one fix count once", {Fix, Found, Found}, false},
        {"the second update of a fix replaces the first", {Fix, Found, Fix, NotFound, Found}, true},
        {"a fix between them without the wrong way", {Fix, Found, Fix, NotFound, Fix, Found}, false},
        {"a new route forgets the fix before", {Fix, Found, Forget, Fix, Found}, false},
        {"and counts afresh", {Fix, Found, Forget, Fix, Found, Fix, Found}, true},
    };
    for (const Case& c : cases) {
        WrongWayCheck check;
        bool warned = false;
        for (Event e : c.events) {
            if (e == Fix) check.nextFix();
            if (e == Forget) check.forget();
            if (e == Found || e == NotFound) warned = check.warns(e == Found);
        }
        EXPECT_EQ(warned, c.warnsLast) << c.why;
    }
}

} // namespace
} // namespace Velm::Engine
