// The marker layer and the route drawn over the sample venue's real tiles:
// a floor with its POI icons, name labels, landmarks, markers and a pin; and
// a route from check-in to a gate shown on the floor where it starts and on
// the floor where it ends, with its arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/CoreEngine.h"
#include "mapview/SampleFloorFixture.h"
#include "platform/FileUtils.h"
#include "mapview/labels/ClusteringLayer.h"
#include "mapview/route/ResultPathNode.h"
#include "support/GoldenImage.h"

namespace {

using Velm::MapView::ClusteringLayer;
using Velm::MapView::MultiLevelTileMap;
using Velm::MapView::ResultPathNode;
using Velm::Platform::Stage;
using Velm::Platform::Vec2;

class MarkerRouteGoldenTest : public Velm::Testing::SampleFloorFixture {
protected:
    MarkerRouteGoldenTest() { windowSize = Velm::Platform::Size(360, 640); }
    void SetUp() override {
        SampleFloorFixture::SetUp();
        // The images the host application ships: icons, pin, route arrows.
        Velm::Platform::FileUtils::getInstance().addSearchPath(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/assets");
        Stage::getInstance().setClearColor(Velm::Platform::Color4F(0xEE / 255.0f, 0xF1 / 255.0f, 0xF4 / 255.0f, 1.0f));
    }

    // The floor at `scale` with venue point (x, y) (pixels, y down) at the window centre.
    std::shared_ptr<MultiLevelTileMap> showFloor(int mapId, float x, float y, float scale) {
        const Velm::Data::Map* map = sampleFloor(mapId);
        EXPECT_NE(map, nullptr);
        if (!map) return nullptr;
        auto floor = MultiLevelTileMap::createForMap(*map, Velm::DataManager::getInstance()->tileUrlPrefix, 2.0f);
        scene->addChild(floor);
        const Vec2 focus(x / 2.0f, (map->getHeight() - y) / 2.0f);
        const Vec2 centre(floor->getContentSize().width / 2, floor->getContentSize().height / 2);
        floor->setMapScale(scale);
        floor->setScale(scale);
        const Vec2 at = Vec2(windowSize.width / 2, windowSize.height / 2) - (focus - centre) * scale;
        // On whole pixels, so that the frame does not depend on how edges between tiles are smoothed.
        floor->setPosition(Vec2(std::round(at.x * 2) / 2, std::round(at.y * 2) / 2));
        return floor;
    }

    static bool iconsLoaded(const ClusteringLayer& layer) {
        const auto* list = layer.getCurrentAnnotations();
        if (!list) return false;
        for (const auto& a : *list) {
            auto remote = std::dynamic_pointer_cast<Velm::MapView::URLSprite>(a.iconNode);
            if (remote && remote->isVisible() && !remote->getImageNode()) return false;
        }
        return true;
    }
};

TEST_F(MarkerRouteGoldenTest, DeparturesFloorWithLabelsLandmarksMarkersAndAPin) {
    // The shops' row and the security check between the two halls.
    const float scale = 1.5f;
    auto floor = showFloor(28, 1040, 900, scale);
    ASSERT_NE(floor, nullptr);
    auto layer = ClusteringLayer::create();
    scene->addChild(layer);
    layer->setMapId(28, true);
    layer->addPinAtPOIById(28); // Pearl Duty Free
    layer->schedule([&](float) { layer->updateMapScaleAndRotation(floor->getNodeToWorldTransform(), scale, 0.0f); },
                    0.0f, "layout");
    step();
    ASSERT_TRUE(pumpUntil([&] { return floorComplete(*floor) && iconsLoaded(*layer); }, 20.0));
    step(1.0f); // every fade finished

    // The landmarks show without labels; the branded shops have theirs.
    const auto* security = layer->findAnnotationForPOI(193);
    ASSERT_TRUE(security && security->iconNode && security->iconNode->isVisible());
    EXPECT_EQ(security->labelNode, nullptr);
    EXPECT_TRUE(layer->getPinNode() && layer->getPinNode()->isVisible());
    EXPECT_TRUE(Velm::Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(),
                                               "labels_t1_l7_pin_landmarks"));
}

TEST_F(MarkerRouteGoldenTest, ARouteFromCheckInToAGateOnItsFirstAndLastFloor) {
    Velm::Engine::CoreEngine engine;
    const auto routes = engine.searchPathFromPOIToPOI(20, 117, 1);
    ASSERT_FALSE(routes.empty());
    const auto pieces = ResultPathNode::findAllSubpath(routes.front());
    ASSERT_GE(pieces.size(), 2u);

    struct Shot {
        const Velm::Routing::PathResult* piece;
        const char* golden;
    } shots[] = {{&pieces.front(), "route_from_t1_l7"}, {&pieces.back(), "route_to_gate_31"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.golden);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const auto& n : shot.piece->nodes) {
            minX = std::min(minX, n.current->getX());
            maxX = std::max(maxX, n.current->getX());
            minY = std::min(minY, n.current->getY());
            maxY = std::max(maxY, n.current->getY());
        }
        // The piece and a margin fill the window.
        const float fit =
            std::min(windowSize.width / ((maxX - minX) / 2 + 80), windowSize.height / ((maxY - minY) / 2 + 80));
        const float scale = std::clamp(std::round(fit * 8) / 8, 0.25f, 2.0f);
        const int mapId = shot.piece->nodes.front().current->getMapId();
        auto floor = showFloor(mapId, (minX + maxX) / 2, (minY + maxY) / 2, scale);
        ASSERT_NE(floor, nullptr);
        auto route = ResultPathNode::create();
        route->setEngine(&engine);
        floor->addChild(route);
        route->schedule([&](float) { route->drawResultPath(routes.front(), mapId, scale, 0.0f); }, 0.0f, "draw");
        step();
        ASSERT_TRUE(pumpUntil([&] { return floorComplete(*floor); }, 20.0));
        step(0.5f);
        // A fixed arrow phase: the frame must not depend on how long the tiles took.
        route->setArrowPhase(0.25f);
        route->update(0.0f);
        EXPECT_GT(route->getArrowHolder()->getChildrenCount(), 2u);
        EXPECT_TRUE(
            Velm::Testing::matchesGoldenIn("tests/mapview/golden", Stage::getInstance().renderToImage(), shot.golden));
        floor->removeFromParent();
    }
}

} // namespace
