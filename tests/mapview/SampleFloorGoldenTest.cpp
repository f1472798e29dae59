// Terminal 1's departures floor of the sample venue drawn from its tiles,
// fetched from the loopback server as an app would, at two zoom levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data/DataManager.h"
#include "mapview/TileLoadingFixture.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "support/GoldenImage.h"

using Velm::MultiLevelTileMap;
using Velm::Platform::Stage;
using Velm::Platform::Vec2;

namespace {

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

class SampleFloorGoldenTest : public Velm::Testing::TileLoadingFixture {
protected:
    void SetUp() override {
        windowSize = Velm::Platform::Size(270, 480);
        contentScale = 2.0f;
        TileLoadingFixture::SetUp();
        const std::string served = envOr("VELM_BINARY_DIR", VELM_BINARY_DIR) + "/data/sample";
        ASSERT_TRUE(std::filesystem::is_directory(served + "/tiles")) << "the build draws the sample tiles into " << served;
        sampleServer = std::make_unique<Velm::Testing::LoopbackHttpServer>(served);
        ASSERT_TRUE(sampleServer->isRunning());
        std::ifstream in(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/data/sample/venue.json");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(document.empty());
        Velm::DataManager::getInstance()->parseJson(sampleServer->rewriteSampleAddresses(document), true);
        Stage::getInstance().setClearColor(Velm::Platform::Color4F(0xEE / 255.0f, 0xF1 / 255.0f, 0xF4 / 255.0f, 1.0f));
    }
    void TearDown() override {
        TileLoadingFixture::TearDown();
        sampleServer.reset();
    }

    // Every tile on screen shown and faded in.
    static bool floorComplete(const MultiLevelTileMap& floor) {
        const auto* level = floor.getCurrentLevelNode();
        if (!level) return false;
        for (const auto& child : level->getChildren()) {
            auto tile = std::static_pointer_cast<Velm::URLSprite>(child);
            if (tile->isInsideBounds() && !tile->getImageNode()) return false;
        }
        return true;
    }

    std::unique_ptr<Velm::Testing::LoopbackHttpServer> sampleServer;
};

TEST_F(SampleFloorGoldenTest, TerminalOneDeparturesAtTwoZoomLevels) {
    const Velm::Data::Map* t1l7 = nullptr;
    for (const auto& m : Velm::DataManager::getInstance()->maps)
        if (m.getId() == 28) t1l7 = &m;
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
        EXPECT_TRUE(Velm::Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), shot.golden));
    }
    EXPECT_GT(sampleServer->requestCount(), 0);
}

} // namespace
