// Frames of the real map scene over the sample airport, as a person sees them:
// a floor with its labels and a pin, following the route with the dot and its heading, the bubble where the route
// changes floor, the ride icons of the path overview, and a floor switch caught
// half way.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MapSceneFixture.h"
#include "support/GoldenImage.h"

namespace Velm::MapView {
namespace {

using Platform::Stage;

class MapSceneGoldenTest : public Testing::MapSceneFixture {
protected:
    // Frames that do not move the clock, until every tile and marker image on screen is shown.
    static bool loadTiles(MapScene& scene) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            step(0.0f);
            if (scene.getFloorMapNode() && floorComplete(*scene.getFloorMapNode()) && scene.imagesArrived())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lets the camera, the dot and the tile fades finish; then the tiles the camera uncovered.
    static bool settle(MapScene& scene) {
        for (int i = 0; i < 120; ++i) step(1.0f / 60.0f);
        if (!loadTiles(scene)) return false;
        for (int i = 0; i < 60; ++i) step(1.0f / 60.0f);
        return true;
    }
    static ::testing::AssertionResult matches(const char* name) {
        return Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), name);
    }
};

TEST_F(MapSceneGoldenTest, AFloorWithLabelsLandmarksAndAPin) {
    MapScene& scene = startScene();
    scene.setCurrentFloorById(37, false); // the floor with the most POIs
    scene.jumpToPosition(Routing::Point(1024.0f, 700.0f, 0), 1.0f);
    const Data::POI* pinned = nullptr;
    for (const auto& poi : DataManager::getInstance()->pois)
        if (poi.getMapId() == 37) {
            pinned = &poi;
            break;
        }
    ASSERT_NE(pinned, nullptr);
    scene.jumpToPosition(Routing::Point(pinned->getX(), pinned->getY(), 0), 1.0f);
    scene.setSelectedPOIId(pinned->getId());
    ASSERT_TRUE(settle(scene));
    EXPECT_TRUE(matches("map_floor_labels_pin"));
}

TEST_F(MapSceneGoldenTest, FollowingTheRouteWithTheDotAndItsHeading) {
    planRoute(20, 117);
    locate(610.7f, 802.0f, 28);
    engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    engine->setEnableCompass(false, false);
    engine->onCompassUpdate(40.0f);
    MapScene& scene = startScene();
    ASSERT_TRUE(settle(scene));
    EXPECT_TRUE(matches("map_follow_dot"));
}

TEST_F(MapSceneGoldenTest, TheBubbleWhereTheRouteChangesFloor) {
    planRoute(20, 117);
    MapScene& scene = startScene();
    scene.setCurrentFloorById(28, false);
    // The escalator down to L6 at the far end of the check-in hall.
    scene.jumpToPosition(Routing::Point(1418.5f, 760.0f, 0), 1.0f);
    ASSERT_TRUE(settle(scene));
    EXPECT_TRUE(matches("map_route_floor_change_bubble"));
}

TEST_F(MapSceneGoldenTest, PathOverviewShowsTheRideIcons) {
    planRoute(20, 117);
    MapController::getInstance()->setEnablePathOverview(true);
    MapScene& scene = startScene();
    scene.setCurrentFloorById(41, false);
    // The people mover's platform (boarded on L6, shown on every floor in the overview).
    scene.jumpToPosition(Routing::Point(1450.0f, 908.0f, 0), 1.0f);
    ASSERT_TRUE(settle(scene));
    EXPECT_TRUE(matches("map_path_overview"));
}

TEST_F(MapSceneGoldenTest, AFloorSwitchHalfWay) {
    MapScene& scene = startScene();
    scene.setCurrentFloorById(28, false);
    scene.jumpToPosition(Routing::Point(1024.0f, 768.0f, 0), 1.0f);
    ASSERT_TRUE(settle(scene));
    // Up the floor list: L6 settles in from three times its size over L7.
    scene.setCurrentFloorById(29, true);
    ASSERT_TRUE(loadTiles(scene));
    step(0.25f);
    EXPECT_TRUE(scene.isFloorSwitching());
    EXPECT_TRUE(matches("map_floor_switch_half_way"));
}

} // namespace
} // namespace Velm::MapView
