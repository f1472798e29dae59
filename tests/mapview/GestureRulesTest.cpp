/*
 * Checks the arithmetic behind the map gestures with plain values, without nodes, touches or
 * frames. The first tests pin the thresholds that tell pan, zoom, rotation and double tap apart,
 * mostly with values just on either side. The others cover the scale and centre used to fit a
 * rectangle, and the correction that keeps the floor on the screen. That correction takes both the
 * wanted coordinate and the one last drawn, so tests that want it at once pass the same coordinate
 * twice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mapview/GestureRules.h"

namespace Velm::MapView {
namespace {

using namespace GestureRules;
using Platform::Rect;
using Platform::Size;
using Platform::Vec2;

// The threshold is a distance and includes its limit: (2, 2) is about 2.8 points long and too
// short, while exactly 3 is enough.
TEST(GestureRulesTest, PanStartsAfterThreePoints) {
    EXPECT_FALSE(startsPan(Vec2(0, 0), Vec2(2, 2)));
    EXPECT_TRUE(startsPan(Vec2(0, 0), Vec2(3, 0)));
    EXPECT_TRUE(startsPan(Vec2(0, 0), Vec2(0, -40)));
}

Vec2 turned(const Vec2& v, float degrees) { return CameraMath::rotateCounterClockwise(v, degrees); }

TEST(GestureRulesTest, TwoFingersWaitForThirtyPointsThenZoomOrRotate) {
    struct Case {
        const char* name;
        float travel1, travel2, turnDegrees;
        TwoFingerStart expected;
    };
    const Case cases[] = {
        {"both short", 29, 29, 0, TwoFingerStart::Wait},
        {"one short", 40, 29, 0, TwoFingerStart::Wait},
        {"straight pinch", 30, 30, 0, TwoFingerStart::Zoom},
        {"turn of two degrees or less", 40, 40, 1.9f, TwoFingerStart::Zoom},
        {"turn of three degrees", 40, 40, 3.0f, TwoFingerStart::ZoomAndRotate},
        {"turn back", 40, 40, -10.0f, TwoFingerStart::ZoomAndRotate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 s1(100, 400), s2(300, 400);
        const Vec2 previous = s1 - s2;
        const Vec2 cur1 = s1 + Vec2(-c.travel1, 0), cur2 = s2 + Vec2(c.travel2, 0);
        // The turn is passed as a separate pair of vectors and is not derived from the finger
        // positions, so travel and angle can be varied independently.
        EXPECT_EQ(classifyTwoFingers(s1, cur1, s2, cur2, previous, turned(previous, c.turnDegrees)), c.expected);
    }
}

TEST(GestureRulesTest, RotationStepCrossingTheNegativeAxisIsSmall) {
    // atan2 jumps from +180 to -180 there; the step must not be a whole turn.
    const Vec2 previous = turned(Vec2(-1, 0), -3.0f);
    // The vectors lie at 177 and 183 degrees, and atan2 reports the second as -177. The raw
    // difference is 354 in size; taking off a full turn leaves 6. The step is negative for a
    // counter-clockwise turn.
    const Vec2 current = turned(Vec2(-1, 0), 3.0f);
    EXPECT_NEAR(std::fabs(rotationDegrees(previous, current)), 354.0f, 1e-3f);
    EXPECT_NEAR(rotationStepDegrees(previous, current), -6.0f, 1e-3f);
}

// The double-tap distance excludes its limit of 100. The inertia factor is |1 - 6 dt|, so a frame
// of 0.25 s gives |1 - 1.5| = 0.5.
TEST(GestureRulesTest, DoubleTapDistanceAndInertiaFactor) {
    EXPECT_TRUE(isDoubleTap(Vec2(0, 0), Vec2(99, 0)));
    EXPECT_FALSE(isDoubleTap(Vec2(0, 0), Vec2(100, 0)));
    EXPECT_NEAR(inertiaFactor(1.0f / 60.0f), 0.9f, 1e-6f);
    EXPECT_NEAR(inertiaFactor(1.0f / 30.0f), 0.8f, 1e-6f);
    EXPECT_NEAR(inertiaFactor(0.25f), 0.5f, 1e-6f) << "a long frame still decays (absolute value)";
    EXPECT_EQ(clampScale(0.3f, 0.3f, 10.0f), 0.3f);
    EXPECT_EQ(clampScale(0.1f, 0.3f, 10.0f), 0.3f);
    EXPECT_EQ(clampScale(11.0f, 0.3f, 10.0f), 10.0f);
    EXPECT_EQ(clampScale(2.5f, 0.3f, 10.0f), 2.5f);
}

TEST(GestureRulesTest, ScaleForBoundsWithPadding) {
    const Size screen(400, 800);
    struct Case {
        Rect rect;
        Padding padding;
        float expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 200, 200), {}, 2.0f}, // min(400/200, 800/200)
        {Rect(50, 50, 800, 400), {}, 0.5f},
        {Rect(0, 0, 200, 200), {40, 0, 40, 0}, 2.0f * 0.8f}, // px 0.2 > py 0
        {Rect(0, 0, 200, 200), {0, 80, 0, 160}, 2.0f * 0.7f}, // py 0.3 > px 0
        {Rect(0, 0, 200, 200), {40, 80, 40, 80}, 2.0f * 0.8f}, // px = py: py is taken
    };
    for (const auto& c : cases) {
        // Only the rectangle's size matters, not its position. The padding shares are left plus
        // right over the width and top plus bottom over the height, and the larger one reduces the
        // scale.
        EXPECT_FLOAT_EQ(scaleForBounds(c.rect, c.padding, screen), c.expected);
    }
}

TEST(GestureRulesTest, BoundsWithoutAreaHaveNoScale) {
    const Size screen(400, 800);
    // The largest float marks "no scale", so a caller has to test for it before using the result.
    // An infinite width needs this too, since 400 divided by it would give a plausible-looking 0.
    const float none = std::numeric_limits<float>::max();
    for (const Rect& r : {Rect(0, 0, 0, 0), Rect(10, 10, 0, 50), Rect(10, 10, -50, -50), Rect(0, 0, std::nanf(""), 10),
                          Rect(0, 0, INFINITY, 10)}) {
        EXPECT_EQ(scaleForBounds(r, Padding(), screen), none);
    }
}

TEST(GestureRulesTest, PaddedCentre) {
    // The padding order is left, top, right, bottom. Width: (400 - 10 - 30) / 2 = 180 from the
    // left padding; height: (800 - 20 - 40) / 2 = 370 from the bottom padding, as y points up.
    EXPECT_EQ(paddedCentre({10, 20, 30, 40}, Size(400, 800)), Vec2(10 + 180, 40 + 370));
}

class BoundaryTest : public ::testing::Test {
protected:
    const Size screen{400, 800};
    // Left, right, bottom and top of the floor on screen.
    static Rect drawn(const MapCoord& c, const Size& container) {
        // Two opposite corners describe the drawn floor only while it is not rotated, so this
        // helper suits coordinates with rotation 0.
        const Vec2 a = CameraMath::floorToScreen(c, Vec2(0, 0), container);
        const Vec2 b = CameraMath::floorToScreen(c, Vec2(container.width, container.height), container);
        return Rect(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    // The floor's centre at the screen's centre.
    MapCoord centred(const Size& floor) const {
        MapCoord c = MapCoord::defaultCoord(screen);
        c.setCoordToScreenPosition(Vec2(floor.width / 2, floor.height / 2), Vec2(200, 400), floor);
        return c;
    }
};

TEST_F(BoundaryTest, ALargeFloorStopsTenPercentInside) {
    const Size floor(2000, 3000);
    MapCoord c = centred(floor);
    c.pivotScreen += Vec2(5000, -7000); // dragged far right and far down
    const MapCoord fixed = applyBoundary(c, c, floor, screen);
    const Rect r = drawn(fixed, floor);
    EXPECT_NEAR(r.getMinX(), 40.0f, 1e-2f); // left edge 10 % of the width inside
    EXPECT_NEAR(r.getMaxY(), 800.0f - 80.0f, 1e-2f); // top edge 10 % of the height inside

    MapCoord inside = centred(floor);
    inside.pivotScreen += Vec2(100, 100);
    EXPECT_EQ(applyBoundary(inside, inside, floor, screen), inside) << "within the margins nothing moves";
}

// A floor smaller than the screen is put back in the middle whatever its offset, and its rotation
// is left alone.
TEST_F(BoundaryTest, ASmallFloorStaysCentred) {
    const Size floor(100, 100);
    MapCoord c = MapCoord::defaultCoord(screen);
    c.rotation = 30.0f;
    c.pivotScreen += Vec2(130, -300);
    const MapCoord fixed = applyBoundary(c, c, floor, screen);
    const Vec2 centre = CameraMath::mapCentreOnScreen(fixed, floor);
    EXPECT_NEAR(centre.x, 200.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 400.0f, 1e-3f);
    EXPECT_EQ(fixed.rotation, 30.0f);
}

TEST_F(BoundaryTest, MeasuresTheFloorAsLastDrawn) {
    // The correction is worked out from the corners of the previous frame.
    const Size floor(2000, 3000);
    const MapCoord shown = centred(floor);
    MapCoord target = shown;
    target.pivotScreen.x += 5000;
    // The floor as last drawn was still within the margins, so the far target passes unchanged.
    // Only the next call, which sees that target as drawn, pulls the left edge back to 40; the
    // correction thus comes one frame late.
    EXPECT_EQ(applyBoundary(target, shown, floor, screen), target);
    const MapCoord next = applyBoundary(target, target, floor, screen);
    EXPECT_NEAR(drawn(next, floor).getMinX(), 40.0f, 1e-2f);
}

} // namespace
} // namespace Velm::MapView
