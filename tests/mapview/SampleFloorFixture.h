#pragma once
// The bundled sample venue loaded as an app gets it: its image addresses point
// at a loopback server that serves the tiles the build drew, on a stage of a
// phone's shape at content scale 2.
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

namespace Velm::Testing {

using MapView::MultiLevelTileMap;
using MapView::URLSprite;

class SampleFloorFixture : public TileLoadingFixture {
protected:
    static std::string envOr(const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        return v && *v ? v : fallback;
    }

    // A phone's shape unless a test's constructor asks for another window.
    SampleFloorFixture() {
        windowSize = Platform::Size(270, 480);
        contentScale = 2.0f;
    }

    void SetUp() override {
        TileLoadingFixture::SetUp();
        const std::string served = envOr("VELM_BINARY_DIR", VELM_BINARY_DIR) + "/data/sample";
        ASSERT_TRUE(std::filesystem::is_directory(served + "/tiles"))
            << "the build draws the sample tiles into " << served;
        sampleServer = std::make_unique<LoopbackHttpServer>(served);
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

    // The sample floor with this id, or null.
    static const Data::Map* sampleFloor(int mapId) {
        for (const auto& m : DataManager::getInstance()->maps)
            if (m.getId() == mapId) return &m;
        return nullptr;
    }

    // Every tile on screen shown and faded in.
    static bool floorComplete(const MapView::MultiLevelTileMap& floor) {
        const auto* level = floor.getCurrentLevelNode();
        if (!level) return false;
        for (const auto& child : level->getChildren()) {
            auto tile = std::static_pointer_cast<MapView::URLSprite>(child);
            if (tile->isInsideBounds() && !tile->getImageNode()) return false;
        }
        return true;
    }

    std::unique_ptr<LoopbackHttpServer> sampleServer;
};

} // namespace Velm::Testing
