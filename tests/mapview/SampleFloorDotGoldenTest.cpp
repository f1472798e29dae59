// The sample venue's Terminal 1 departures floor, fetched as tiles from the
// loopback server, under the map camera with the position dot, its heading and
// accuracy circle, at two zoom levels: what a person sees while being located.
#include <gtest/gtest.h>

#include <cmath>

#include "SampleFloorFixture.h"
#include "data/DataManager.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/widgets/ColorUtils.h"
#include "mapview/widgets/CurrentLocationNode.h"
#include "support/GoldenImage.h"

namespace Velm::MapView {
namespace {

using Platform::Stage;
using Platform::Vec2;

class SampleFloorDotGoldenTest : public Testing::SampleFloorFixture {
protected:
    void SetUp() override {
        SampleFloorFixture::SetUp();
        Platform::FileUtils::getInstance().addSearchPath(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/assets");
        MapController::getInstance()->reset();
    }
};

TEST_F(SampleFloorDotGoldenTest, LocatedOnTerminalOneDeparturesAtTwoZoomLevels) {
    const Data::Map* t1l7 = sampleFloor(28);
    ASSERT_NE(t1l7, nullptr);
    const float s = contentScale;
    auto floor = MultiLevelTileMap::createForMap(*t1l7, DataManager::getInstance()->tileUrlPrefix, s);
    ASSERT_NE(floor, nullptr);

    // As the map scene builds it: gesture node -> container -> floor node centred
    // on the container's origin -> the dot at scale 2 in the floor node.
    auto gesture = GestureNode::createWithContentSize(floor->getContentSize());
    gesture->setMaxScale(float(t1l7->getMapZoomMax()));
    gesture->setMinScale(float(t1l7->getMapZoomMin()));
    // The floor's own background colour behind it.
    int r = 0, g = 0, b = 0;
    ColorUtils::getRGBAFromHexString(t1l7->getBackgroundColor(), &r, &g, &b);
    Stage::getInstance().setClearColor(Platform::Color4F(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    scene->addChild(gesture);
    floor->setAnchorPoint(Vec2(0.5f, 0.5f));
    floor->setPosition(Vec2(0, 0));
    gesture->getContainerNode()->addChild(floor);
    auto dot = CurrentLocationNode::create();
    dot->setScale(2.0f);
    floor->addChild(dot);

    // Standing in the check-in hall (the floor's default location, venue pixels with y down).
    const Vec2 here(t1l7->getDefaultLocationX() / s, t1l7->getHeight() / s - t1l7->getDefautlLocationY() / s);
    dot->setPosition(here);
    dot->getRegionCircle()->setVisible(true);
    for (int i = 0; i <= CurrentLocationNode::kRadiusUpdateInterval; ++i) dot->setRegionRadius(14.0f);
    dot->setCompassDirection(-40.0f);

    struct Shot {
        const char* golden;
        float scale;
        int zoomLevel;
    } shots[] = {{"sample_floor_dot_zoom0", 1.0f, 0}, {"sample_floor_dot_zoom1", 0.25f, 1}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.golden);
        GestureNode::Coord c = gesture->getCoord();
        c.scale = shot.scale;
        c.setCoordToScreenPosition(here, Vec2(135, 240), floor->getContentSize());
        // On whole pixels, so that the frame does not depend on how edges between tiles are smoothed.
        c.pivotScreen = Vec2(std::round(c.pivotScreen.x * 2) / 2, std::round(c.pivotScreen.y * 2) / 2);
        gesture->setCoord(c, false, true);
        ASSERT_EQ(gesture->getCoord().scale, shot.scale);
        // At the smaller scale the floor is lower than the screen: the boundary centres it, dot and all.
        floor->setMapScale(shot.scale);
        for (const auto& child : dot->getChildren()) {
            if (child != dot->getRegionCircle()) child->setScale(1.0f / shot.scale);
        }
        ASSERT_EQ(floor->getCurrentZoomLevel(), shot.zoomLevel);
        step();
        ASSERT_TRUE(pumpUntil([&] { return floorComplete(*floor); }, 20.0));
        step(0.5f);
        EXPECT_TRUE(
            Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), shot.golden));
    }
}

} // namespace
} // namespace Velm::MapView
