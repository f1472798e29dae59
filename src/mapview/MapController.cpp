/*
 * Passes each request on to the registered map scene, which it locks from a weak pointer for the
 * length of the call, and answers with a fixed fallback when there is none. Showing the map reuses
 * that scene or asks the factory for one, so one of the two must be set first. Settings live in
 * the controller itself and outlast any scene until reset. The focus list and the AR scene each
 * have their own mutex, since they cannot be atomics like the simple flags.
 */
#include "mapview/MapController.h"

#include <limits>
#include <utility>

#include "engine/MapViewSeam.h"
#include "mapview/GestureNode.h"
#include "mapview/MapSceneInterface.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

namespace Velm::MapView {

namespace {
constexpr const char* kTag = "KestraMapController";
}

MapController* MapController::getInstance() {
    // A local static is initialised once even if several threads make the first call. The instance
    // is allocated with new and not deleted here, so the pointer captured by the readers stays
    // valid.
    static MapController* instance = [] {
        auto* c = new MapController();
        // The engine asks the map view two things; the controller is the one that knows.
        Engine::setMapViewReaders({[c] { return c->isOverviewing(); },
                                   [c] {
                                       // The null test matters: without it, no AR scene and no
                                       // running scene would compare equal and report true. The
                                       // local copy also keeps the scene alive during the
                                       // comparison.
                                       const auto ar = c->getARScene();
                                       return ar && ar == Platform::Stage::getInstance().getRunningScene();
                                   }});
        return c;
    }();
    return instance;
}

MapController::MapController() = default;

void MapController::setMapScene(const std::shared_ptr<MapSceneInterface>& scene) { mapScene_ = scene; }

// The returned pointer shares ownership, so the scene cannot be destroyed while a caller holds it.
std::shared_ptr<MapSceneInterface> MapController::getMapScene() const { return mapScene_.lock(); }

bool MapController::isMapSceneInitiated() const { return !mapScene_.expired(); }

void MapController::setMapSceneFactory(MapSceneFactory factory) { factory_ = std::move(factory); }

// Leaves the stage as it is when there is no scene and no factory, when the factory returns null,
// or when the scene has no node.
void MapController::replaceSceneWithMapScene() {
    auto& stage = Platform::Stage::getInstance();
    std::shared_ptr<MapSceneInterface> scene = getMapScene();
    if (!scene) {
        if (!factory_) {
            Platform::Log::debug(kTag, "replaceSceneWithMapScene: no map scene can be made");
            return;
        }
        // The result is not registered here. Until setMapScene is called with it, another call
        // would run the factory again.
        scene = factory_();
        if (!scene) {
            Platform::Log::debug(kTag, "replaceSceneWithMapScene: the map scene could not be created");
            return;
        }
    }
    std::shared_ptr<Platform::Scene> node = scene->getSceneNode();
    if (!node) return;
    // Replacing needs a scene that is already running; the first one has to start the stage
    // instead.
    if (stage.getRunningScene()) {
        stage.replaceScene(node);
    } else {
        stage.runWithScene(node);
    }
}

void MapController::setCurrnetFloorById(int mapId) {
    if (auto s = getMapScene()) s->setCurrentFloorById(mapId, false);
}

// Gives 0 without a scene; isMapSceneInitiated tells whether one is registered.
int MapController::getCurrnetFloorId() const {
    auto s = getMapScene();
    return s ? s->getCurrentFloorId() : 0;
}

void MapController::redrawMapScene() {
    // Redraws by handing the scene its own current floor again.
    if (auto s = getMapScene()) s->setCurrentFloor(s->getCurrentFloor(), false, true);
}

void MapController::setSelectedPOIId(int poiId) {
    if (auto s = getMapScene()) s->setSelectedPOIId(poiId);
}

void MapController::deselectAllPOI() {
    if (auto s = getMapScene()) s->deselectAllPOI();
}

void MapController::jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) {
    if (auto s = getMapScene()) s->jumpToPosition(position, screenPoint);
}

void MapController::setMapCoord(const MapCoord& coord) {
    if (auto s = getMapScene()) s->setMapCoord(coord);
}

MapCoord MapController::getMapCoord() const {
    auto s = getMapScene();
    return s ? s->getMapCoord() : MapCoord::defaultCoord();
}

float MapController::scaleForBounds(const Platform::Rect& bounds, const Padding& padding) const {
    auto s = getMapScene();
    // A missing scene and a scene without a gesture node end the same way. The result is then the
    // largest float, as GestureRules gives for a rectangle without area.
    GestureNode* g = s ? s->getGestureNode() : nullptr;
    return g ? g->scaleForBounds(bounds, padding) : std::numeric_limits<float>::max();
}

void MapController::fitBounds(const Platform::Rect& bounds, const Padding& padding, bool animated,
                              bool forceOutlineMap) {
    // s is declared outside the if so that it holds the scene while the raw pointer g is in use.
    auto s = getMapScene();
    if (GestureNode* g = s ? s->getGestureNode() : nullptr) g->fitBounds(bounds, padding, animated, forceOutlineMap);
}

Vec2 MapController::convertPointToMapCoordinate(const Vec2& venuePoint) const {
    auto s = getMapScene();
    return s ? s->convertPointToMapCoordinate(venuePoint, true) : Vec2(0.0f, 0.0f);
}

Vec2 MapController::getScreenCenter() const {
    auto s = getMapScene();
    return s ? s->getScreenCenter() : Vec2(0.0f, 0.0f);
}

Data::Map MapController::getCurrentFloor() const {
    auto s = getMapScene();
    return s ? s->getCurrentFloor() : Data::Map();
}

bool MapController::isShowingOutlineMap() const {
    auto s = getMapScene();
    return s ? s->isShowingOutLineMap() : false;
}

void MapController::setDefaultFloorForBuilding(int floorValue) {
    if (auto s = getMapScene()) s->setDefaultFloorForBuilding(floorValue);
}

void MapController::setDefaultFloorForBuildingWithLocation(int x, int y, int floorValue) {
    if (auto s = getMapScene()) s->setDefaultFloorForBuildingWithLocation(x, y, floorValue, false);
}

void MapController::setBoundaryEnabled(bool enabled) {
    auto s = getMapScene();
    if (GestureNode* g = s ? s->getGestureNode() : nullptr) g->setBoundaryEnabled(enabled);
}

// Replaces the whole list; an empty vector clears it.
void MapController::setFocusPOIIds(std::vector<int> ids) {
    std::lock_guard<std::mutex> lock(focusMutex_);
    focusPOIIds_ = std::move(ids);
}

std::vector<int> MapController::getFocusPOIIds() const {
    std::lock_guard<std::mutex> lock(focusMutex_);
    // The copy is made under the lock, so the caller can go through it without holding anything.
    return focusPOIIds_;
}

void MapController::setEnablePathOverview(bool on) {
    // The flag is stored even without a scene, while the boundary change reaches only a gesture
    // node that exists at this moment.
    enablePathOverview_ = on;
    setBoundaryEnabled(!on);
}

void MapController::setARScene(std::shared_ptr<Platform::Scene> scene) {
    std::shared_ptr<Platform::Scene> previous;
    {
        std::lock_guard<std::mutex> lock(arMutex_);
        // Moving the old pointer out first means the assignment below destroys nothing under the
        // lock. A scene destructor that called getARScene would otherwise block on a mutex its own
        // thread holds.
        previous = std::move(arScene_);
        arScene_ = std::move(scene);
    }
    // The previous scene is released here, outside the lock: its destruction may run scene code.
}

std::shared_ptr<Platform::Scene> MapController::getARScene() const {
    std::lock_guard<std::mutex> lock(arMutex_);
    // The caller gets its own reference, which stays valid if another thread sets a different
    // scene.
    return arScene_;
}

// Clears the controller only: the scene objects survive if others own them, and the engine readers
// stay installed and now see the cleared values. After this a scene or a factory must be set again
// before the map can be shown.
void MapController::reset() {
    mapScene_.reset();
    callback_ = nullptr;
    setFocusPOIIds({});
    focusPOICategoryId_ = 0;
    overviewing_ = false;
    enablePathOverview_ = false;
    // Goes through the setter for its lock and late release. If this was the last owner, the AR
    // scene is destroyed here, with the callback already cleared.
    setARScene(nullptr);
    debug_ = false;
    factory_ = nullptr;
}

} // namespace Velm::MapView
