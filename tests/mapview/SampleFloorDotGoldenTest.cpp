// The sample venue's Terminal 1 departures floor, fetched as tiles from the
// loopback server, under the map camera with the position dot, its heading and
// accuracy circle, at two zoom levels: what a person sees while being located.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/DataManager.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "mapview/TileLoadingFixture.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/widgets/ColorUtils.h"
#include "mapview/widgets/CurrentLocationNode.h"
#include "support/GoldenImage.h"

namespace Velm::MapView {
namespace {

using Platform::Stage;
using Platform::Vec2;

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

class SampleFloorDotGoldenTest : public Testing::TileLoadingFixture {
protected:
    void SetUp() override {
        windowSize = Platform::Size(270, 480);
        contentScale = 2.0f;
        TileLoadingFixture::SetUp();
        Platform::FileUtils::getInstance().addSearchPath(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/assets");
        MapController::getInstance()->reset();
        const std::string served = envOr("VELM_BINARY_DIR", VELM_BINARY_DIR) + "/data/sample";
        ASSERT_TRUE(std::filesystem::is_directory(served + "/tiles")) << "the build draws the sample tiles into " << served;
        sampleServer = std::make_unique<Testing::LoopbackHttpServer>(served);
        ASSERT_TRUE(sampleServer->isRunning());
        std::ifstream in(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/data/sample/venue.json");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(document.empty());
        DataManager::getInstance()->parseJson(sampleServer->rewriteSampleAddresses(document), true);
    }
    void TearDown() override {
        TileLoadingFixture::TearDown();
        sampleServer.reset();
    }

    static bool floorComplete(const MultiLevelTileMap& floor) {
        const auto* level = floor.getCurrentLevelNode();
        if (!level) return false;
        for (const auto& child : level->getChildren()) {
            auto tile = std::static_pointer_cast<URLSprite>(child);
            if (tile->isInsideBounds() && !tile->getImageNode()) return false;
        }
        return true;
    }

    std::unique_ptr<Testing::LoopbackHttpServer> sampleServer;
};

TEST_F(SampleFloorDotGoldenTest, LocatedOnTerminalOneDeparturesAtTwoZoomLevels) {
    const Data::Map* t1l7 = nullptr;
    for (const auto& m : DataManager::getInstance()->maps)
        if (m.getId() == 28) t1l7 = &m;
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
    const Vec2 here(t1l7->getDefaultLocationX() / s,
                    t1l7->getHeight() / s - t1l7->getDefautlLocationY() / s);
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
        EXPECT_TRUE(Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), shot.golden));
    }
}

} // namespace
} // namespace Velm::MapView
