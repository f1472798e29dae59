/*
 * Pins down the camera arithmetic that ties floor points to screen points. A coordinate pairs a
 * screen pivot with the map's offset from it, plus rotation and scale; the tests move that pivot,
 * convert in both directions and compare the results with a real node tree built from the same
 * numbers. The last test covers how an animation between two coordinates is split into a start and
 * a delta.
 */
#include <gtest/gtest.h>

#include "mapview/GestureAnimator.h"
#include "mapview/MapCoord.h"
#include "platform/Node.h"
#include "platform/Sprite.h"

namespace Velm::MapView {
namespace {

using Platform::Size;
using Platform::Vec2;

void expectNear(const Vec2& a, const Vec2& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

MapCoord sampleCoord() {
    MapCoord c;
    c.pivotScreen = Vec2(180, 420);
    c.pivotLocation = Vec2(-35, 60);
    c.rotation = 37.0f;
    c.scale = 1.7f;
    return c;
}

TEST(MapCoordTest, ArithmeticCoversEveryField) {
    MapCoord a = sampleCoord();
    a.tilt = 1.0f;
    a.reserved1 = 2.0f;
    a.reserved2 = 3.0f;
    const MapCoord twice = a + a;
    EXPECT_EQ(twice, a * 2.0f);
    EXPECT_EQ(twice.reserved2, 6.0f);
    // Exact comparison is sound here because doubling a float and taking the original away again
    // loses no bits.
    EXPECT_EQ(twice - a, a);
    MapCoord b = a;
    b += a;
    b -= a;
    b *= 1.0f;
    EXPECT_EQ(b, a);
    b.reserved1 += 0.5f;
    EXPECT_NE(b, a) << "the carried floats take part in comparisons";
}

TEST(MapCoordTest, MovingThePivotDoesNotMoveTheMap) {
    const Size container(900, 700);
    MapCoord c = sampleCoord();
    // Two of the probes are on the container's edge or centre and one lies outside it, since the
    // mapping has to hold beyond the floor as well.
    const Vec2 probes[] = {{0, 0}, {450, 350}, {900, 10}, {-20, 800}};
    Vec2 before[4];
    for (int i = 0; i < 4; ++i) before[i] = CameraMath::floorToScreen(c, probes[i], container);
    // Moving the screen pivot alone would shift the map, so pivotLocation must change with it to
    // cancel the shift under the current rotation and scale.
    c.updatePivotToLocation(Vec2(12, 700));
    EXPECT_EQ(c.pivotScreen, Vec2(12, 700));
    for (int i = 0; i < 4; ++i) expectNear(CameraMath::floorToScreen(c, probes[i], container), before[i]);
}

TEST(MapCoordTest, SetCoordToScreenPositionPutsThePointThere) {
    const Size container(900, 700);
    MapCoord c = sampleCoord();
    c.setCoordToScreenPosition(Vec2(300, 200), Vec2(50, 60), container);
    EXPECT_EQ(c.pivotScreen, Vec2(50, 60));
    // The offset of a floor point from the pivot is pivotLocation + point - container, and it must
    // be zero: 900 - 300 = 600 and 700 - 200 = 500. Rotation and scale act on that zero offset, so
    // they do not enter the result.
    expectNear(c.pivotLocation, Vec2(600, 500));
    expectNear(CameraMath::floorToScreen(c, Vec2(300, 200), container), Vec2(50, 60));
    EXPECT_EQ(c.rotation, 37.0f);
    EXPECT_EQ(c.scale, 1.7f);
}

TEST(MapCoordTest, ScreenAndFloorConversionsAreInverse) {
    const Size container(900, 700);
    const MapCoord c = sampleCoord();
    const Vec2 q(77, 512);
    expectNear(CameraMath::floorToScreen(c, CameraMath::screenToFloor(c, q, container), container), q);
}

// The math must describe what the node tree draws: gesture node -> transform
// node (pivot, rotation, scale) -> container (anchor centre, at pivotLocation)
// -> floor node (anchor centre, at the container's origin).
TEST(MapCoordTest, MatchesTheNodeTree) {
    const Size container(900, 700);
    const MapCoord c = sampleCoord();
    auto transform = Platform::Node::create();
    auto box = Platform::Sprite::create();
    auto floor = Platform::Node::create();
    transform->addChild(box);
    box->addChild(floor);
    transform->setPosition(c.pivotScreen);
    transform->setRotation(c.rotation);
    transform->setScale(c.scale);
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setContentSize(container);
    box->setPosition(c.pivotLocation);
    floor->setAnchorPoint(Vec2(0.5f, 0.5f));
    floor->setContentSize(container);
    // Centring the floor on the container's lower left corner shifts it by a further half size,
    // which is why the whole container size, not half, appears in the offset. It also makes that
    // corner the map's centre, as the last expectation uses.
    floor->setPosition(Vec2(0, 0));
    for (const Vec2& p : {Vec2(0, 0), Vec2(450, 350), Vec2(880, 20)}) {
        expectNear(floor->convertToWorldSpace(p), CameraMath::floorToScreen(c, p, container), 2e-3f);
    }
    expectNear(box->convertToWorldSpace(Vec2(0, 0)), CameraMath::mapCentreOnScreen(c, container), 2e-3f);
}

TEST(MapCoordTest, AnimationTurnsTheShortWay) {
    struct Case {
        float from, to, startRotation, delta;
    };
    // A difference beyond half a turn is corrected by 360: 10 - 350 = -340 becomes 20, and 0 -
    // (-350) = 350 becomes -10. The end is not reduced, so 350 + 20 gives 370, the same heading as
    // 10.
    const Case cases[] = {
        {350, 10, 350, 20}, // through 0, not backwards
        {10, 350, 10, -20},   {725, 0, 5, -5}, // the start is reduced modulo 360 first
        {-350, 0, -350, -10}, // keeping its sign
        {90, 180, 90, 90},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        MapCoord a, b, start, delta;
        a.rotation = k.from;
        b.rotation = k.to;
        b.scale = 3.0f;
        GestureAnimator::plan(a, b, &start, &delta);
        EXPECT_FLOAT_EQ(start.rotation, k.startRotation);
        EXPECT_FLOAT_EQ(delta.rotation, k.delta);
        // Scale has no wrap-around: the target 3 less the default 1 leaves 2.
        EXPECT_FLOAT_EQ(delta.scale, 2.0f);
    }
}

} // namespace
} // namespace Velm::MapView
