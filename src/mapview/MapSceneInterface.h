#pragma once
// What the map controller asks of the map scene. The scene implements it and
// registers itself with MapController; the controller holds it weakly, so a
// destroyed scene is simply gone and every forwarded call gets its neutral value.
#include <memory>

#include "data/Map.h"
#include "mapview/MapCoord.h"
#include "routing/Point.h"

namespace Velm::Platform {
class Scene;
}

namespace Velm::MapView {

class GestureNode;

class MapSceneInterface {
public:
    virtual ~MapSceneInterface() = default;

    // The engine scene to run when the map comes back.
    virtual std::shared_ptr<Platform::Scene> getSceneNode() = 0;

    virtual void setCurrentFloor(const Data::Map& floor, bool animated, bool force) = 0;
    virtual void setCurrentFloorById(int mapId, bool animated) = 0;
    virtual Data::Map getCurrentFloor() const = 0;
    virtual int getCurrentFloorId() const = 0;
    virtual void setSelectedPOIId(int poiId) = 0;
    virtual void deselectAllPOI() = 0;
    virtual void jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) = 0;
    virtual MapCoord getMapCoord() const = 0;
    virtual void setMapCoord(const MapCoord& coord) = 0;
    virtual Vec2 convertPointToMapCoordinate(const Vec2& point, bool flipY) const = 0;
    virtual Vec2 getScreenCenter() const = 0;
    // Null when the scene has none.
    virtual GestureNode* getGestureNode() const = 0;
    virtual bool isShowingOutLineMap() const = 0;
    virtual void setDefaultFloorForBuilding(int floorValue) = 0;
    virtual void setDefaultFloorForBuildingWithLocation(int x, int y, int floorValue, bool locationIsScreenCentre) = 0;
    // Re-creates the scene's map camera; the marker layer asks for it each layout.
    virtual void resetCamera() {}
};

} // namespace Velm::MapView
