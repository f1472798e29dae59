/*
 * Renders the position dot over a hand-drawn floor and compares the frames with stored golden
 * images. Setup nests the plan in the gesture node's container and the dot in the plan, so the
 * map's scale reaches the dot through its parents. frameAtScale then moves the camera, undoes the
 * zoom on the dot's parts, steps once and renders. Both zoom levels share one scene, so the second
 * frame starts from the state the first left.
 */
#include <gtest/gtest.h>

#include <string>

#include "MapViewFixture.h"
#include "mapview/GestureNode.h"
#include "mapview/widgets/CurrentLocationNode.h"
#include "platform/ColorLayer.h"
#include "platform/DrawNode.h"
#include "support/GoldenImage.h"

namespace Velm::MapView {
namespace {

using Platform::Color4F;
using Platform::Size;
using Platform::Vec2;

// The position dot on a small drawn floor, composed as the map scene composes
// it: the dot in the floor node at scale 2, every part but the accuracy circle
// kept at screen size (1 / map scale), the circle following the map.
class PositionDotGoldenTest : public Testing::MapViewFixture {
protected:
    const Size floor{300, 400};
    const Vec2 dotAt{150, 220};

    void SetUp() override {
        MapViewFixture::SetUp();
        Platform::Stage::getInstance().setWindowSize(Size(200, 300));
        scene = runScene();
        scene->addChild(Platform::ColorLayer::create(Platform::Color4B(242, 239, 233, 255)));
        gesture = GestureNode::createWithContentSize(floor);
        scene->addChild(gesture);

        auto plan = Platform::DrawNode::create();
        plan->setAnchorPoint(Vec2(0.5f, 0.5f));
        plan->setContentSize(floor);
        const Color4F room(1, 1, 1, 1), wall(0.72f, 0.74f, 0.78f, 1), shop(0.99f, 0.93f, 0.80f, 1);
        plan->drawPolygon({{10, 10}, {290, 10}, {290, 390}, {10, 390}}, Color4F(0.93f, 0.94f, 0.96f, 1), 2, wall);
        plan->drawPolygon({{20, 250}, {130, 250}, {130, 380}, {20, 380}}, shop, 1.5f, wall);
        plan->drawPolygon({{170, 250}, {280, 250}, {280, 380}, {170, 380}}, room, 1.5f, wall);
        plan->drawPolygon({{20, 20}, {280, 20}, {280, 170}, {20, 170}}, room, 1.5f, wall);
        gesture->getContainerNode()->addChild(plan);

        dot = CurrentLocationNode::create();
        dot->setScale(2.0f);
        dot->setPosition(dotAt);
        dot->getRegionCircle()->setVisible(true);
        // The inclusive bound makes one call more than the interval, all with the same radius, so
        // a whole interval of updates has gone by before a frame is taken.
        for (int i = 0; i <= CurrentLocationNode::kRadiusUpdateInterval; ++i) dot->setRegionRadius(36.0f);
        dot->setCompassDirection(30.0f);
        plan->addChild(dot);
    }

    Platform::Image frameAtScale(float scale) {
        GestureNode::Coord c = gesture->getCoord();
        c.scale = scale;
        // Pins the dot's floor point to the middle of the 200 by 300 window, so it stays there at
        // either zoom.
        c.setCoordToScreenPosition(dotAt, Vec2(100, 150), floor);
        gesture->setCoord(c, false, true);
        // At scale 2.5 this is 0.4, and 2.5 * 0.4 = 1 leaves a part with only the dot's own scale
        // of 2.
        const float k = 1.0f / scale;
        for (const auto& child : dot->getChildren()) {
            if (child != dot->getRegionCircle()) child->setScale(k);
        }
        dot->setUserScale(k);
        step(1.0f / 60);
        return Platform::Stage::getInstance().renderToImage();
    }

    std::shared_ptr<Platform::Scene> scene;
    std::shared_ptr<GestureNode> gesture;
    std::shared_ptr<CurrentLocationNode> dot;
};

TEST_F(PositionDotGoldenTest, DotHeadingAndAccuracyAtTwoZoomLevels) {
    EXPECT_TRUE(Testing::matchesGoldenIn("tests/mapview/golden", frameAtScale(1.0f), "position_dot_zoom_1"));
    EXPECT_TRUE(Testing::matchesGoldenIn("tests/mapview/golden", frameAtScale(2.5f), "position_dot_zoom_2_5"));
}

} // namespace
} // namespace Velm::MapView
