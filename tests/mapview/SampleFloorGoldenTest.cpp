// Terminal 1's departures floor of the sample venue drawn from its tiles,
// fetched from the loopback server as an app would, at two zoom levels.
#include <gtest/gtest.h>

#include <cmath>

#include "SampleFloorFixture.h"
#include "data/DataManager.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "support/GoldenImage.h"

using Velm::MapView::MultiLevelTileMap;
using Velm::Platform::Stage;
using Velm::Platform::Vec2;

namespace {

class SampleFloorGoldenTest : public Velm::Testing::SampleFloorFixture {
protected:
    void SetUp() override {
        SampleFloorFixture::SetUp();
        Stage::getInstance().setClearColor(Velm::Platform::Color4F(0xEE / 255.0f, 0xF1 / 255.0f, 0xF4 / 255.0f, 1.0f));
    }
};

TEST_F(SampleFloorGoldenTest, TerminalOneDeparturesAtTwoZoomLevels) {
    const Velm::Data::Map* t1l7 = sampleFloor(28);
    ASSERT_NE(t1l7, nullptr);
    ASSERT_EQ(t1l7->getName(), "L7");
    auto floor = MultiLevelTileMap::createForMap(*t1l7, Velm::DataManager::getInstance()->tileUrlPrefix, 2.0f);
    ASSERT_NE(floor, nullptr);
    scene->addChild(floor);

    struct Shot {
        const char* golden;
        float scale;
        int zoomLevel;
    } shots[] = {{"sample_floor_t1_l7_zoom0", 1.0f, 0}, {"sample_floor_t1_l7_zoom1", 0.25f, 1}};
    // The check-in hall: the floor's default location, venue pixels with y down.
    const Vec2 focus(t1l7->getDefaultLocationX() / 2.0f, (t1l7->getHeight() - t1l7->getDefautlLocationY()) / 2.0f);
    const Vec2 centre(floor->getContentSize().width / 2, floor->getContentSize().height / 2);
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.golden);
        floor->setMapScale(shot.scale);
        floor->setScale(shot.scale);
        // On whole pixels, so that the frame does not depend on how edges between tiles are smoothed.
        const Vec2 at = Vec2(135, 240) - (focus - centre) * shot.scale;
        floor->setPosition(Vec2(std::round(at.x * 2) / 2, std::round(at.y * 2) / 2));
        ASSERT_EQ(floor->getCurrentZoomLevel(), shot.zoomLevel);
        step();
        ASSERT_TRUE(pumpUntil([&] { return floorComplete(*floor); }, 20.0));
        step(0.5f);
        EXPECT_TRUE(
            Velm::Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), shot.golden));
    }
    EXPECT_GT(sampleServer->requestCount(), 0);
}

} // namespace
