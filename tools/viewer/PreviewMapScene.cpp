/*
 * Shows one floor at a time under a gesture node, and follows the engine's position with a dot and
 * the camera. Every floor change goes through setCurrentFloor, which replaces the tile node and
 * the dot and centres the floor's default spot. The per-frame update then reads the engine's
 * location and may switch floor, move the dot and recentre. Venue positions pass through
 * toFloorNode, which reads the height of floor_, so floor_ has to be set before anything is
 * placed.
 */
#include "PreviewMapScene.h"

#include <algorithm>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "platform/ColorLayer.h"
#include "platform/Stage.h"

namespace Velm::Viewer {

using Platform::Size;
using Platform::Stage;

std::shared_ptr<PreviewMapScene> PreviewMapScene::create() {
    auto scene = std::make_shared<PreviewMapScene>();
    if (!scene->init()) return nullptr;
    return scene;
}

bool PreviewMapScene::init() {
    DataManager* data = DataManager::getInstance();
    if (data->maps.empty()) return false;
    addChild(Platform::ColorLayer::create(Platform::Color4B(0xEE, 0xF1, 0xF4, 0xFF)));
    // The 1 by 1 size is only a start; setCurrentFloor below gives the node the floor's size. The
    // gesture node has to exist before that call, and a floor has to be set before updates begin,
    // because update uses floorNode_ without a check.
    gesture_ = MapView::GestureNode::createWithContentSize(Size(1, 1));
    addChild(gesture_, 1);
    setCurrentFloor(data->maps.front(), false, true);
    scheduleUpdate();
    return true;
}

// shared_from_this needs a shared_ptr that already owns the scene, which create provides.
std::shared_ptr<Platform::Scene> PreviewMapScene::getSceneNode() {
    return std::static_pointer_cast<Platform::Scene>(shared_from_this());
}

// An id that no floor carries leaves the map as it is, and so does the id of the floor already
// shown, since the change is not forced.
void PreviewMapScene::setCurrentFloorById(int mapId, bool animated) {
    for (const auto& m : DataManager::getInstance()->maps)
        if (m.getId() == mapId) setCurrentFloor(m, animated, false);
}

void PreviewMapScene::setCurrentFloor(const Data::Map& floor, bool, bool force) {
    if (!force && floor.getId() == floor_.getId() && floorNode_) return;
    floor_ = floor;
    const float s = Stage::getInstance().getContentScaleFactor();
    // Floor sizes are in pixels: 2048 pixels at a content scale of 2 make 1024 points. The lower
    // bound of 1 keeps a floor without a size from giving an empty node.
    const Size size(std::max(1.0f, floor.getWidth() / s), std::max(1.0f, floor.getHeight() / s));
    // A zoom limit of zero or less counts as not set and falls back to 10 here and 0.3 below.
    gesture_->setMaxScale(static_cast<float>(floor.getMapZoomMax() > 0 ? floor.getMapZoomMax() : 10.0));
    gesture_->setMinScale(static_cast<float>(floor.getMapZoomMin() > 0 ? floor.getMapZoomMin() : 0.3));
    gesture_->updateContentSize(size);
    if (floorNode_) floorNode_->removeFromParent();
    floorNode_ = MapView::MultiLevelTileMap::createForMap(floor, DataManager::getInstance()->tileUrlPrefix, s);
    if (!floorNode_) {
        // When no tile map can be made, a blank one of the floor's size stands in, so the dot, the
        // coordinates and the gestures still have a node to work on.
        floorNode_ = std::make_shared<MapView::MultiLevelTileMap>();
        floorNode_->setAnchorPoint(Vec2(0.5f, 0.5f));
        floorNode_->setContentSize(size);
    }
    gesture_->getContainerNode()->addChild(floorNode_);
    gesture_->setCurrentFloorNode(floorNode_);
    // The dot is a child of the floor node and leaves with it, so each floor gets a new one. It
    // stays hidden until update finds the user on this floor.
    dot_ = MapView::CurrentLocationNode::create();
    dot_->setScale(2.0f);
    dot_->setVisible(false);
    floorNode_->addChild(dot_);
    // The floor's default spot in the middle of the window, at the floor's scale.
    MapView::MapCoord c = MapView::MapCoord::defaultCoord(Stage::getInstance().getWinSize());
    // Opens at scale 1 or the nearest limit: with limits 0.3 and 0.8 the floor opens at 0.8.
    c.scale = std::clamp(1.0f, gesture_->getMinScale(), gesture_->getMaxScale());
    c.setCoordToScreenPosition(toFloorNode(static_cast<float>(floor.getDefaultLocationX()),
                                           static_cast<float>(floor.getDefautlLocationY())),
                               getScreenCenter(), size);
    gesture_->setCoord(c, false, true);
    floorNode_->setMapScale(c.scale);
}

// Divides by the content scale and flips y against the floor's height. On a floor 1000 pixels high
// at scale 2, pixel (200, 300) becomes point (100, 350).
Vec2 PreviewMapScene::toFloorNode(float x, float y) const {
    const float s = Stage::getInstance().getContentScaleFactor();
    return Vec2(x / s, (static_cast<float>(floor_.getHeight()) - y) / s);
}

// Starts from the current coordinate and changes only where it lies, so that the venue position
// falls under the given screen point.
void PreviewMapScene::jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) {
    MapView::MapCoord c = gesture_->getCoord();
    c.setCoordToScreenPosition(toFloorNode(position.x, position.y), Vec2(screenPoint.x, screenPoint.y),
                               gesture_->getContainerNode()->getContentSize());
    gesture_->setCoord(c, false, true);
}

Vec2 PreviewMapScene::convertPointToMapCoordinate(const Vec2& point, bool flipY) const {
    const Vec2 p = toFloorNode(point.x, point.y);
    const Vec2 world = floorNode_->convertToWorldSpace(p);
    return flipY ? Stage::getInstance().convertWorldToView(world) : world;
}

Vec2 PreviewMapScene::getScreenCenter() const {
    const Size win = Stage::getInstance().getWinSize();
    return Vec2(win.width / 2.0f, win.height / 2.0f);
}

// Runs once a frame. The gesture node's scale is handed to the tiles first, even without an
// engine, so a pinch still reaches them.
void PreviewMapScene::update(float) {
    floorNode_->setMapScale(gesture_->getCoord().scale);
    Engine::CoreEngine* engine = Engine::CoreEngine::getInstance();
    if (!engine) return;
    const auto location = engine->getCurrentLocation();
    const bool navigating = engine->getMapMode() == Engine::CoreEngine::MAP_MODE_NAVIGATION;
    // A walk that changes floor takes the map along.
    if (navigating && location.floor != floor_.getId() && location.floor > 0) setCurrentFloorById(location.floor, false);
    // A location of exactly (0, 0) counts as no position. The floor is compared after the possible
    // switch above, so the dot can appear on the new floor in the same frame.
    const bool shown = !(location.x == 0.0f && location.y == 0.0f) && location.floor == floor_.getId();
    dot_->setVisible(shown);
    if (!shown) return;
    dot_->setPosition(toFloorNode(location.x, location.y));
    // While walking the camera keeps the user in view, unless a finger holds the map.
    if (navigating && !gesture_->isGesturing()) {
        MapView::MapCoord c = gesture_->getCoord();
        c.setCoordToScreenPosition(dot_->getPosition(), getScreenCenter(), gesture_->getContainerNode()->getContentSize());
        gesture_->setCoord(c, false, false);
    }
}

} // namespace Velm::Viewer
