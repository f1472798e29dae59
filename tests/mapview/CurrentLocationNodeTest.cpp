/*
 * Checks the node that draws the user's position on the map: how its sprites are nested, ordered,
 * tinted and first shown, and how its setters change them afterwards. The fixture supplies the
 * environment, and each test creates its own dot and reads the result back through getters. Two
 * setters do not act at once: a radius is taken over only on some calls, and a change of the
 * controller's debug flag shows up with the next compass heading. The region colour is stored
 * without reaching the circle.
 */
#include <gtest/gtest.h>

#include "MapViewFixture.h"
#include "mapview/MapController.h"
#include "mapview/widgets/CurrentLocationNode.h"

namespace Velm::MapView {
namespace {

using Platform::Color3B;

class CurrentLocationNodeTest : public Testing::MapViewFixture {};

TEST_F(CurrentLocationNodeTest, BuildsTheDotWithItsImagesOrdersAndColours) {
    auto dot = CurrentLocationNode::create();
    EXPECT_EQ(dot->getGlobalZOrder(), 900.0f);
    // Children in the order halo, region circle, dot node; in the dot node: heading, raw compass, dot.
    ASSERT_EQ(dot->getChildrenCount(), 3u);
    EXPECT_EQ(dot->getChildren()[0], dot->getHaloSprite());
    EXPECT_EQ(dot->getChildren()[1], dot->getRegionCircle());
    EXPECT_EQ(dot->getChildren()[2], dot->getDotNode());
    const auto& inner = dot->getDotNode()->getChildren();
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0], dot->getHeadingArrow());
    EXPECT_EQ(inner[1], dot->getRawCompassArrow());
    EXPECT_EQ(inner[2], dot->getDotSprite());
    EXPECT_EQ(dot->getBearingArrow()->getParent(), dot->getHeadingArrow().get());

    struct Part {
        const char* name;
        std::shared_ptr<Platform::Sprite> sprite;
        const char* image;
        float order;
        float scale;
        bool visible;
    };
    const Part parts[] = {
        {"halo", dot->getHaloSprite(), "Circle.png", 901, 1.0f, false},
        {"region", dot->getRegionCircle(), "Circle.png", 902, 1.0f, false},
        {"heading", dot->getHeadingArrow(), "compass_arrow.png", 902, 0.5f, true},
        {"bearing", dot->getBearingArrow(), "arrow@2x.png", 200000, 1.0f, false},
        {"raw compass", dot->getRawCompassArrow(), "arrow@2x.png", 0, 0.5f, false},
        {"dot", dot->getDotSprite(), "map_dot@2x.png", 904, 0.5f, true},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        // A missing image must end the test here, because the next line dereferences the texture
        // to read its key.
        ASSERT_NE(p.sprite->getTexture(), nullptr) << "image " << p.image << " not found";
        EXPECT_NE(p.sprite->getTexture()->getKey().find(p.image), std::string::npos);
        EXPECT_EQ(p.sprite->getGlobalZOrder(), p.order);
        EXPECT_EQ(p.sprite->getScale(), p.scale);
        EXPECT_EQ(p.sprite->isVisible(), p.visible);
    }
    EXPECT_EQ(dot->getDotNode()->getGlobalZOrder(), 903.0f);
    EXPECT_EQ(dot->getHaloSprite()->getColor(), Color3B(38, 171, 202));
    EXPECT_EQ(dot->getHaloSprite()->getOpacity(), 63);
    EXPECT_EQ(dot->getRegionCircle()->getColor(), Color3B(106, 205, 255));
    EXPECT_EQ(dot->getRegionCircle()->getOpacity(), 38);
    EXPECT_EQ(dot->getRawCompassArrow()->getColor(), Color3B::RED);
    EXPECT_EQ(dot->getRegionRedius(), 6.0f);
    // The stored region colour is converted to bytes before comparing, so rounding of the float
    // channels cannot fail the check.
    EXPECT_EQ(Platform::Color4B(dot->getRegionColor()), Platform::Color4B(106, 205, 255, 255));
}

// The setter ignores 100 calls, applies the next one and then starts counting again, so a single
// call on a fresh node has no visible effect.
TEST_F(CurrentLocationNodeTest, OnlyEveryHundredAndFirstRadiusChangesTheCircle) {
    auto dot = CurrentLocationNode::create();
    const float width = dot->getRegionCircle()->getContentSize().width;
    ASSERT_GT(width, 0.0f);
    for (int call = 1; call <= 100; ++call) {
        dot->setRegionRadius(40.0f + call);
        // Asserting inside the loop names the first call that gets through too early, instead of
        // only showing a wrong value at the end.
        ASSERT_EQ(dot->getRegionRedius(), 6.0f) << "call " << call;
        ASSERT_EQ(dot->getRegionCircle()->getScale(), 1.0f);
    }
    dot->setRegionRadius(64.0f); // the 101st
    // The argument is a diameter while the getter returns half of it: 64 gives 32, and further
    // down 10 gives 5.
    EXPECT_EQ(dot->getRegionRedius(), 32.0f);
    EXPECT_FLOAT_EQ(dot->getRegionCircle()->getScale() * width, 64.0f) << "its diameter is the given one";
    // This second round proves that the count restarts after an applied call; without the restart
    // the first 10 would already be taken over.
    for (int call = 1; call <= 100; ++call) dot->setRegionRadius(10.0f);
    EXPECT_EQ(dot->getRegionRedius(), 32.0f);
    dot->setRegionRadius(10.0f);
    EXPECT_EQ(dot->getRegionRedius(), 5.0f);
    EXPECT_FALSE(dot->getRegionCircle()->isVisible()) << "callers show the circle themselves";
}

// The node does not listen to the flag. It reads it on creation and again whenever a compass
// direction is set, so both switching on and switching off need a following heading to show.
TEST_F(CurrentLocationNodeTest, DebugArrowsFollowTheControllerFlagOnTheNextHeading) {
    auto* controller = MapController::getInstance();
    auto dot = CurrentLocationNode::create();
    dot->setCompassDirection(45.0f);
    EXPECT_EQ(dot->getHeadingArrow()->getRotation(), 45.0f);
    EXPECT_EQ(dot->getCompassDirection(), 45.0f);
    EXPECT_FALSE(dot->getBearingArrow()->isVisible());
    EXPECT_FALSE(dot->getRawCompassArrow()->isVisible());

    controller->setDebug(true);
    EXPECT_FALSE(dot->getRawCompassArrow()->isVisible()) << "not before the next heading";
    dot->setCompassDirection(50.0f);
    EXPECT_TRUE(dot->getBearingArrow()->isVisible());
    EXPECT_TRUE(dot->getRawCompassArrow()->isVisible());
    // The raw arrow has a rotation of its own: 70 here, although the heading was last set to 50.
    dot->setRealCompassDirection(70.0f);
    EXPECT_EQ(dot->getRawCompassArrow()->getRotation(), 70.0f);

    controller->setDebug(false);
    dot->setCompassDirection(55.0f);
    EXPECT_FALSE(dot->getBearingArrow()->isVisible());
    EXPECT_FALSE(dot->getRawCompassArrow()->isVisible());

    controller->setDebug(true);
    // A node created while debugging shows the bearing arrow immediately, but the raw compass
    // arrow still waits for a first heading.
    auto debugDot = CurrentLocationNode::create();
    EXPECT_TRUE(debugDot->getBearingArrow()->isVisible());
    EXPECT_FALSE(debugDot->getRawCompassArrow()->isVisible());
}

// Setting the region colour changes only what the getter returns, so the circle keeps the tint it
// was built with.
TEST_F(CurrentLocationNodeTest, TheRegionColourIsStoredButTheCircleKeepsItsOwn) {
    auto dot = CurrentLocationNode::create();
    dot->setRegionColor(Platform::Color4F(1, 0, 0, 1));
    EXPECT_EQ(dot->getRegionColor(), Platform::Color4F(1, 0, 0, 1));
    EXPECT_EQ(dot->getRegionCircle()->getColor(), Color3B(106, 205, 255));
    dot->setUserScale(0.25f);
    EXPECT_EQ(dot->getUserScale(), 0.25f);
}

} // namespace
} // namespace Velm::MapView
