/*
 * Lets a test drive code written against the scene interface and then read what it asked for.
 * Commands append a line of text to one shared list in the order they arrive, while queries leave
 * no trace there. Floor commands are only noted: the current floor stays the one built in the
 * constructor. The map coordinate is the exception, as it is passed on to the gesture node and
 * read back from it.
 */
#pragma once
// A stand-in map scene for the controller's tests: records every call it gets,
// answers with fixed values, and owns a real gesture node on a real scene.
#include <memory>
#include <string>
#include <vector>

#include "mapview/GestureNode.h"
#include "mapview/MapSceneInterface.h"
#include "platform/Scene.h"

namespace Velm::Testing {

class RecordingMapScene : public MapView::MapSceneInterface {
public:
    // The size reaches only the gesture node; the floor record keeps its fixed values whatever is
    // passed.
    explicit RecordingMapScene(Platform::Size floorSize = Platform::Size(1000, 1000))
        : scene(Platform::Scene::create()),
          gesture(MapView::GestureNode::createWithContentSize(floorSize)),
          floor(7, "L7", 2000, 2000, 256, "#FFFFFF", 4.0, 0.5, false, true, {}, 10.0, 20.0) {
        scene->addChild(gesture);
    }

    std::shared_ptr<Platform::Scene> getSceneNode() override { return scene; }
    // Floor 7 with both flags set is noted as "setCurrentFloor 7 animated force"; without force
    // nothing follows the second word.
    void setCurrentFloor(const Data::Map& f, bool animated, bool force) override {
        calls.push_back("setCurrentFloor " + std::to_string(f.getId()) + (animated ? " animated" : " immediate") +
                        (force ? " force" : ""));
    }
    void setCurrentFloorById(int mapId, bool animated) override {
        calls.push_back("setCurrentFloorById " + std::to_string(mapId) + (animated ? " animated" : " immediate"));
    }
    Data::Map getCurrentFloor() const override { return floor; }
    int getCurrentFloorId() const override { return floor.getId(); }
    void setSelectedPOIId(int poiId) override { calls.push_back("setSelectedPOIId " + std::to_string(poiId)); }
    void deselectAllPOI() override { calls.push_back("deselectAllPOI"); }
    // The casts cut towards zero, so 12.9 is noted as 12 and tests should pass whole numbers.
    void jumpToPosition(const Routing::Point& p, const Routing::Point& q) override {
        calls.push_back("jumpToPosition " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " at " +
                        std::to_string(int(q.x)) + "," + std::to_string(int(q.y)));
    }
    MapView::MapCoord getMapCoord() const override { return gesture->getCoord(); }
    // The text holds no values; a test checks those through getMapCoord.
    void setMapCoord(const MapView::MapCoord& c) override {
        calls.push_back("setMapCoord");
        gesture->setCoord(c, true, true);
    }
    // Point (100, 200) gives (50, 100), or (50, 900) when flipped. The 1000 is fixed and does not
    // follow the constructor's size.
    Platform::Vec2 convertPointToMapCoordinate(const Platform::Vec2& p, bool flipY) const override {
        return Platform::Vec2(p.x / 2.0f, flipY ? 1000.0f - p.y / 2.0f : p.y / 2.0f);
    }
    Platform::Vec2 getScreenCenter() const override { return Platform::Vec2(11.0f, 12.0f); }
    MapView::GestureNode* getGestureNode() const override { return gesture.get(); }
    bool isShowingOutLineMap() const override { return true; }
    void setDefaultFloorForBuilding(int value) override {
        calls.push_back("setDefaultFloorForBuilding " + std::to_string(value));
    }
    void setDefaultFloorForBuildingWithLocation(int x, int y, int value, bool centre) override {
        calls.push_back("setDefaultFloorForBuildingWithLocation " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(value) + (centre ? " centre" : " location"));
    }

    std::shared_ptr<Platform::Scene> scene;
    std::shared_ptr<MapView::GestureNode> gesture;
    Data::Map floor;
    // Grows for the life of the object, so a test interested in later calls has to clear it first.
    std::vector<std::string> calls;
};

} // namespace Velm::Testing
