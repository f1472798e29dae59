#pragma once
// A plain map screen for the viewer: the current floor's tiles under the
// library's gesture node, and the position dot where the engine puts the user.
// Registered with the map controller like any map scene, so floor changes and
// the camera go through the controller.
#include <memory>

#include "data/Map.h"
#include "mapview/GestureNode.h"
#include "mapview/MapSceneInterface.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/widgets/CurrentLocationNode.h"
#include "platform/Scene.h"

namespace Velm::Viewer {

using Platform::Vec2;

class PreviewMapScene : public Platform::Scene, public MapView::MapSceneInterface {
public:
    // Null when the venue has no floor.
    static std::shared_ptr<PreviewMapScene> create();

    std::shared_ptr<Platform::Scene> getSceneNode() override;
    void setCurrentFloor(const Data::Map& floor, bool animated, bool force) override;
    void setCurrentFloorById(int mapId, bool animated) override;
    Data::Map getCurrentFloor() const override { return floor_; }
    int getCurrentFloorId() const override { return floor_.getId(); }
    void setSelectedPOIId(int) override {}
    void deselectAllPOI() override {}
    void jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) override;
    MapView::MapCoord getMapCoord() const override { return gesture_->getCoord(); }
    void setMapCoord(const MapView::MapCoord& coord) override { gesture_->setCoord(coord, false, true); }
    Vec2 convertPointToMapCoordinate(const Vec2& point, bool flipY) const override;
    Vec2 getScreenCenter() const override;
    MapView::GestureNode* getGestureNode() const override { return gesture_.get(); }
    bool isShowingOutLineMap() const override { return floorNode_ && floorNode_->isShowingOutlineMap(); }
    void setDefaultFloorForBuilding(int) override {}
    void setDefaultFloorForBuildingWithLocation(int, int, int, bool) override {}

    void update(float dt) override;

private:
    bool init();
    // Venue pixels (y down) to floor-node points (y up).
    Vec2 toFloorNode(float x, float y) const;

    Data::Map floor_;
    std::shared_ptr<MapView::GestureNode> gesture_;
    std::shared_ptr<MapView::MultiLevelTileMap> floorNode_;
    std::shared_ptr<MapView::CurrentLocationNode> dot_;
};

} // namespace Velm::Viewer
