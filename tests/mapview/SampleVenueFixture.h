#pragma once
// The bundled sample venue on a stage: its generated tiles and images served
// over loopback (the addresses in the document point there), the document
// loaded into the data store, the host application's images on the search
// path, and the map's background colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "data/DataManager.h"
#include "mapview/TileLoadingFixture.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/tiles/URLSprite.h"

namespace Velm::Testing {

class SampleVenueFixture : public TileLoadingFixture {
protected:
    void SetUp() override {
        TileLoadingFixture::SetUp();
        // The images the host application ships (icons, pin, route arrows).
        Platform::FileUtils::getInstance().addSearchPath(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/assets");
        const std::string served = envOr("VELM_BINARY_DIR", VELM_BINARY_DIR) + "/data/sample";
        ASSERT_TRUE(std::filesystem::is_directory(served + "/tiles")) << "the build draws the sample tiles into " << served;
        sampleServer = std::make_unique<LoopbackHttpServer>(served);
        ASSERT_TRUE(sampleServer->isRunning());
        std::ifstream in(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/data/sample/venue.json");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(document.empty());
        DataManager::getInstance()->parseJson(sampleServer->rewriteSampleAddresses(document), true);
        Platform::Stage::getInstance().setClearColor(Platform::Color4F(0xEE / 255.0f, 0xF1 / 255.0f, 0xF4 / 255.0f, 1.0f));
    }
    void TearDown() override {
        TileLoadingFixture::TearDown();
        sampleServer.reset();
    }

    static std::string envOr(const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        return v && *v ? v : fallback;
    }
    static const Data::Map* sampleFloor(int mapId) {
        for (const auto& m : DataManager::getInstance()->maps)
            if (m.getId() == mapId) return &m;
        return nullptr;
    }

    // Every tile on screen shown and faded in.
    static bool floorComplete(const MultiLevelTileMap& floor) {
        const auto* level = floor.getCurrentLevelNode();
        if (!level) return false;
        for (const auto& child : level->getChildren()) {
            auto tile = std::static_pointer_cast<URLSprite>(child);
            if (tile->isInsideBounds() && !tile->getImageNode()) return false;
        }
        return true;
    }

    std::unique_ptr<LoopbackHttpServer> sampleServer;
};

} // namespace Velm::Testing
