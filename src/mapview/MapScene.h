#pragma once
// The 2D map screen: the current floor as tiles, the position dot, the route
// step indicator bubbles, and the gesture node that moves them. Follows the
// navigation engine's state every frame and reports to the host only through
// MapController's callback.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/Map.h"
#include "engine/CoreEngine.h"
#include "mapview/GestureNode.h"
#include "mapview/MapSceneInterface.h"
#include "mapview/labels/ClusteringLayer.h"
#include "mapview/route/ResultPathNode.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/widgets/CurrentLocationNode.h"
#include "platform/ColorLayer.h"
#include "platform/Layer.h"
#include "platform/Scene.h"
#include "routing/PathResult.h"

namespace Velm::MapView {

class MapScene : public Platform::Scene, public MapSceneInterface {
public:
    static constexpr int kGestureNodeOrder = 50000;
    static constexpr float kSwitchSeconds = 0.5f;
    static constexpr float kSwitchScale = 3.0f;
    static constexpr float kDotScale = 2.0f;
    static constexpr float kFirstDotMoveSeconds = 0.3f;
    static constexpr float kShortestDotMoveSeconds = 0.2f;
    static constexpr float kLongestDotMoveSeconds = 1.0f;
    static constexpr float kCompassStepDegrees = 2.0f;
    static constexpr float kTapDistance = 20.0f;
    static constexpr float kNoBearing = 999.0f;
    static constexpr int kIndicatorHolderOrder = 704;
    static constexpr int kIndicatorLabelOrder = 703;
    static constexpr int kIndicatorBubbleOrder = 702;

    // Null when the engine scene cannot be set up or the venue has no floor (logged).
    static std::shared_ptr<MapScene> create();
    MapScene();
    ~MapScene() override;

    // MapSceneInterface
    std::shared_ptr<Platform::Scene> getSceneNode() override;
    void setCurrentFloor(const Data::Map& floor, bool animated, bool force) override;
    void setCurrentFloorById(int mapId, bool animated) override;
    Data::Map getCurrentFloor() const override { return currentFloor; }
    int getCurrentFloorId() const override { return currentFloor.getId(); }
    void setSelectedPOIId(int poiId) override;
    void deselectAllPOI() override;
    void jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) override;
    MapCoord getMapCoord() const override;
    void setMapCoord(const MapCoord& coord) override;
    Vec2 convertPointToMapCoordinate(const Vec2& point, bool flipY) const override;
    Vec2 getScreenCenter() const override;
    GestureNode* getGestureNode() const override { return gestureNode.get(); }
    bool isShowingOutLineMap() const override;
    void setDefaultFloorForBuilding(int floorValue) override;
    void setDefaultFloorForBuildingWithLocation(int x, int y, int floorValue, bool locationIsScreenCentre) override;

    void jumpToPosition(const Routing::Point& position, float scale);
    void createRouteStepIndicators();
    // Re-anchors a node about to be scaled so that it scales about `anchor` without moving.
    void setSafeAnchor(Platform::Node* node, const Vec2& anchor);
    void resetCamera();

    void update(float dt) override;
    void onTouchesBegan(const Platform::TouchList& touches, Platform::Event* event);
    void onTouchesMoved(const Platform::TouchList& touches, Platform::Event* event);
    void onTouchesEnded(const Platform::TouchList& touches, Platform::Event* event);

    // Every tile on screen and every marker image shown has arrived (a frame worth keeping).
    bool imagesArrived() const;

    // Read by tests and the render command.
    MultiLevelTileMap* getFloorMapNode() const { return floorMapNode.get(); }
    CurrentLocationNode* getPositionDot() const { return positionDot.get(); }
    ResultPathNode* getRouteNode() const { return routeNode.get(); }
    ClusteringLayer* getClusteringLayer() const { return clusteringLayer.get(); }
    const std::vector<Data::Map>& getFloors() const { return floors; }
    int getCurrentFloorIndex() const { return currentFloorIndex; }
    bool isFloorSwitching() const { return floorSwitching; }
    const std::vector<std::shared_ptr<Platform::Node>>& getRouteStepIndicatorNodes() const {
        return routeStepIndicatorNodes;
    }
    const Routing::PathResult& getShownPathResult() const { return shownPathResult; }
    Vec2 getLastDotPosition() const { return lastDotPosition; }
    Platform::ColorLayer* getBackgroundLayer() const { return backgroundLayer.get(); }
    bool isTouchMoving() const { return touchMoving; }

    // The first mode-2 frame of the process takes the default zoom; tests start over.
    static void resetFirstLocateFrame();
    // Seconds the dot takes from `from` to `to` (floor-node points; `from` (0, 0) is the first placement).
    static float dotMoveSeconds(const Vec2& from, const Vec2& to, float contentScale, double mapScale);
    // The map rotation that follows a compass heading, or `rotation` when the change is too small.
    static float compassRotation(float heading, float rotation);
    // The rotation that puts the route's direction from `current` to `next` up.
    static float routeRotation(const Routing::Point& current, const Routing::Point& next);
    // The follow-mode rotation for a route: its first leg up; `rotation` when there is no first leg.
    static float followRotation(const Routing::PathResult& route, float rotation);

private:
    bool init();
    // The heading the map and the dot follow: the calibrated bearing, else the compass.
    float headingForFrame(float* bearing);
    void applyCompassRotation(MapCoord& coord, float bearing);
    std::shared_ptr<Platform::Node> makeIndicatorNode(std::size_t index,
                                                      const std::vector<Engine::CoreEngine::RouteStepIndicator>& list);
    Vec2 screenCentreFromTop() const;
    void reportBuildings();

    bool touchMoving = false;
    std::shared_ptr<GestureNode> gestureNode;
    std::shared_ptr<MultiLevelTileMap> floorMapNode;
    std::vector<Data::Map> floors;
    std::shared_ptr<ClusteringLayer> clusteringLayer;
    std::shared_ptr<Platform::ColorLayer> backgroundLayer;
    std::shared_ptr<Platform::Layer> overlayLayer;
    std::int32_t currentFloorIndex = -1;
    std::shared_ptr<CurrentLocationNode> positionDot;
    std::shared_ptr<ResultPathNode> routeNode;
    Routing::PathResult shownPathResult;
    std::int64_t touchBeganTimeMs = 0;
    std::int32_t previousMapMode = 0;
    Vec2 dotScreenPositionAtTouchBegan{0.0f, 0.0f};
    Data::Map currentFloor;
    bool floorSwitching = false;
    std::vector<std::shared_ptr<Platform::Node>> routeStepIndicatorNodes;
    Vec2 lastDotPosition{0.0f, 0.0f};

    std::shared_ptr<Platform::Layer> mapLayer_;
    // The floor node leaving during an animated switch; its fade reaches every tile.
    std::weak_ptr<Platform::Node> outgoingFloor_;
    std::shared_ptr<Platform::EventListenerTouchAllAtOnce> touchListener_;
};

} // namespace Velm::MapView
