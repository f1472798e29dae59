/*
 * Builds the scene that shows a venue floor and, on each frame, brings camera, route, position
 * dot, step indicators and markers in line with the engine's state. Creation builds the layers and
 * the gesture node first, since choosing a floor needs both, and registers the scene with the
 * controller only after that succeeds. A floor change replaces the tile node together with the
 * route and dot nodes on it, while the marker layer belongs to the scene and stays. The frame
 * update takes the camera from the gesture node, adjusts it for the map mode, hands it back and
 * sizes the overlays from the result. Touch handlers do not move the camera themselves; they
 * change engine modes that the next update reads.
 */
#include "mapview/MapScene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "data/DataManager.h"
#include "data/DynamicFloorData.h"
#include "data/LocalizationManager.h"
#include "engine/TextTemplate.h"
#include "mapview/MapController.h"
#include "mapview/tiles/URLSprite.h"
#include "mapview/widgets/ColorUtils.h"
#include "platform/Actions.h"
#include "platform/Camera.h"
#include "platform/FileUtils.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/Stage.h"
#include "platform/TextureCache.h"
#include "positioning/BearingCalculator.h"
#include "routing/Utilities.h"

namespace Velm::MapView {

namespace {

constexpr const char* kTag = "KestraMapController";
using Engine::CoreEngine;
using Platform::Stage;

// Set at start; the first mode-2 frame of the process takes the default zoom.
std::atomic<bool> firstLocateFrame{true};
// The scene whose language handler is installed: a scene replaced by a newer one
// must not clear the newer one's handler when it goes.
const MapScene* languageHandlerOwner = nullptr;

// Callers divide by this value, so a zero, negative or NaN factor is replaced by 1.
float contentScale() {
    const float s = Stage::getInstance().getContentScaleFactor();
    return s > 0.0f ? s : 1.0f;
}

Vec2 windowCentre() {
    const Size w = Stage::getInstance().getWinSize();
    return Vec2(w.width * 0.5f, w.height * 0.5f);
}

// Fades reach only through nodes that cascade; tiles arrive while the switch runs.
void cascadeOpacity(Platform::Node* node) {
    node->setCascadeOpacityEnabled(true);
    for (const auto& child : node->getChildren()) cascadeOpacity(child.get());
}

// Used in two places that have to agree: makeIndicatorNode labels these steps with an area name,
// and update shows just these steps while the path overview is on.
bool isOverviewIndicator(int pathType) {
    return pathType == Routing::BaseEdge::PEOPLE_MOVER || pathType == Routing::BaseEdge::SHUTTLE_BUS;
}

} // namespace

// The scene must be owned by a shared_ptr from the start, because getSceneNode and the animated
// floor switch call shared_from_this. A failed init returns null and leaves the controller
// untouched.
std::shared_ptr<MapScene> MapScene::create() {
    auto scene = std::make_shared<MapScene>();
    if (!scene->init()) return nullptr;
    // Registered only once complete: a scene that failed is never seen by the host.
    MapController* controller = MapController::getInstance();
    controller->setMapScene(scene);
    if (auto* cb = controller->getCallback()) cb->onMapSceneInitated();
    return scene;
}

MapScene::MapScene() = default;

MapScene::~MapScene() {
    if (languageHandlerOwner == this) {
        if (LocalizationManager* l10n = LocalizationManager::getInstance()) l10n->setLanguageChangedCallback([] {});
        languageHandlerOwner = nullptr;
    }
    for (auto& node : routeStepIndicatorNodes) node->removeFromParent();
    routeStepIndicatorNodes.clear();
    // The listener's lambdas hold a raw this, so it has to leave the dispatcher before the scene
    // is gone.
    if (touchListener_) Stage::getInstance().getEventDispatcher().removeEventListener(touchListener_);
}

// Lets the next locate frame take the default zoom again, as at process start; without it a later
// scene would keep the zoom it finds.
void MapScene::resetFirstLocateFrame() { firstLocateFrame = true; }

std::shared_ptr<Platform::Scene> MapScene::getSceneNode() {
    return std::static_pointer_cast<Platform::Scene>(shared_from_this());
}

bool MapScene::init() {
    DataManager* data = DataManager::getInstance();
    if (!data || data->maps.empty()) {
        // A venue without floors has nothing to show; the caller keeps its scene.
        Platform::Log::debug(kTag, "MapScene: the venue has no floor, the map cannot be shown");
        return false;
    }
    auto& stage = Stage::getInstance();
    stage.setAccelerometerEnabled(true);
    stage.setClearColor(Platform::Color4F(0.0f, 0.0f, 0.0f, 0.0f));
    scheduleUpdate();

    backgroundLayer = Platform::ColorLayer::create(Platform::Color4B(255, 255, 255, 255));
    addChild(backgroundLayer);
    mapLayer_ = Platform::Layer::create();
    addChild(mapLayer_);
    resetCamera();

    floors = data->maps;
    const Data::Map& first = floors.front();
    // A starting size only, in undivided map units. setCurrentFloor below replaces it with the
    // chosen floor's size divided by the content scale.
    gestureNode = GestureNode::createWithContentSize(
        Size(static_cast<float>(first.getWidth()), static_cast<float>(first.getHeight())));
    if (!gestureNode) {
        Platform::Log::debug(kTag, "MapScene: the gesture node could not be created");
        return false;
    }
    touchListener_ = Platform::EventListenerTouchAllAtOnce::create();
    touchListener_->onTouchesBegan = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesBegan(t, e); };
    touchListener_->onTouchesMoved = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesMoved(t, e); };
    touchListener_->onTouchesEnded = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesEnded(t, e); };
    // An interrupted gesture runs the same code as a finished one, so touchMoving cannot stay set
    // after a cancel.
    touchListener_->onTouchesCancelled = touchListener_->onTouchesEnded;
    stage.getEventDispatcher().addEventListenerWithSceneGraphPriority(touchListener_, gestureNode.get());
    mapLayer_->addChild(gestureNode, kGestureNodeOrder);

    overlayLayer = Platform::Layer::create();
    addChild(overlayLayer);
    // No floor is shown yet. Both values must be set before setCurrentFloor, which refuses to work
    // while a switch is running and compares the new index with the old one to pick a direction.
    currentFloorIndex = -1;
    floorSwitching = false;

    CoreEngine* engine = CoreEngine::getInstance();
    const Data::Map* chosen = nullptr;
    // The starting floor is the one the engine places the user on, else the venue's default, else
    // the first in the list. Map id 0 counts as no floor, and an id missing from the list falls
    // through to the default.
    CoreEngine::Vertex* here = engine->getCurrentLocationVertex();
    if (here && here->getMapId() != 0) {
        for (const auto& f : floors)
            if (f.getId() == here->getMapId()) {
                chosen = &f;
                break;
            }
    }
    if (!chosen) {
        for (const auto& f : floors)
            if (f.isDefault()) {
                chosen = &f;
                break;
            }
    }
    if (!chosen) chosen = &floors.front();
    setCurrentFloor(*chosen, false, false);

    const auto location = engine->getCurrentLocation();
    // Both coordinates must be non-zero for the map to open on the user; otherwise it opens on the
    // floor's default location at its smallest zoom.
    if (location.x != 0.0f && location.y != 0.0f) {
        // Comes after setCurrentFloor for two reasons: the flip uses the current floor's height,
        // and setCurrentFloor resets lastDotPosition to the origin.
        lastDotPosition = convertPointToMapCoordinate(Vec2(location.x, location.y), true);
        MapCoord c = gestureNode->getCoord();
        c.scale = static_cast<float>(data->defaultZoom);
        c.setCoordToScreenPosition(lastDotPosition, windowCentre(), gestureNode->getContainerNode()->getContentSize());
        float bearing = kNoBearing;
        headingForFrame(&bearing);
        // Turning after the dot has been placed is fine, because the pivot is then the dot itself
        // and stays at the window centre.
        applyCompassRotation(c, bearing);
        gestureNode->setCoord(c, false, true);
        // The dot has to be placed by hand here. update moves it only when the location differs
        // from lastDotPosition, which already holds this point, so the dot would otherwise remain
        // at the origin.
        if (positionDot) positionDot->setPosition(lastDotPosition);
    } else {
        jumpToPosition(Routing::Point(static_cast<float>(currentFloor.getDefaultLocationX()),
                                      static_cast<float>(currentFloor.getDefautlLocationY()), 0.0f),
                       static_cast<float>(currentFloor.getMapZoomMin()));
    }

    // Labels follow the language; the handler must not outlive the scene.
    std::weak_ptr<ClusteringLayer> labels = clusteringLayer;
    LocalizationManager::getInstance()->setLanguageChangedCallback([labels] {
        if (auto layer = labels.lock()) layer->markAllAnnotationToUpdateLabel();
    });
    languageHandlerOwner = this;
    // Read after setCurrentFloor, so that the height belongs to the chosen floor and not to the
    // first one.
    Positioning::BearingCalculator::getInstance()->setContentHeight(
        gestureNode->getContainerNode()->getContentSize().height);
    return true;
}

// Sets a 60 degree perspective with the aspect of the frame, for example 1080 by 1920 gives
// 0.5625. Without a usable frame height the window's pixel size is used, and if that has no height
// either, the aspect is 1 and no division by zero occurs. The far plane lies two window heights
// beyond the default eye distance.
void MapScene::resetCamera() {
    auto& stage = Stage::getInstance();
    Size frame = stage.getFrameSize();
    if (!(frame.height > 0.0f)) frame = stage.getWinSizeInPixels();
    const float aspect = frame.height > 0.0f ? frame.width / frame.height : 1.0f;
    getDefaultCamera()->setPerspective(60.0f, aspect, 10.0f,
                                       Platform::Camera::getDefaultEyeDistance() + 2.0f * stage.getWinSize().height);
}

// Converts a venue position, in map pixels, to points by dividing by the content scale. With flipY
// the result is measured up from the floor's bottom edge, as nodes need it: on a floor 2000 high
// at content scale 2, (400, 500) becomes (200, 750), and without the flip (200, 250). The height
// is that of currentFloor, so a position of another floor must not be flipped here before the
// switch.
Vec2 MapScene::convertPointToMapCoordinate(const Vec2& point, bool flipY) const {
    const float s = contentScale();
    const float x = point.x / s;
    const float y = flipY ? static_cast<float>(currentFloor.getHeight()) / s - point.y / s : point.y / s;
    return Vec2(x, y);
}

// An id that matches no floor is ignored and the current floor stays.
void MapScene::setCurrentFloorById(int mapId, bool animated) {
    for (const auto& f : floors) {
        if (f.getId() == mapId) {
            setCurrentFloor(f, animated, false);
            return;
        }
    }
}

// Replaces the floor node and everything attached to it. A request made while a switch is running
// is dropped, not queued, even when forced; force only lets the current floor be rebuilt. An
// animated request with no earlier floor to leave is carried out at once.
void MapScene::setCurrentFloor(const Data::Map& floor, bool animated, bool force) {
    if (floorSwitching) return;
    if (floor.getId() == currentFloor.getId() && !force) return;
    DataManager* data = DataManager::getInstance();
    auto& stage = Stage::getInstance();
    const float s = contentScale();

    stage.getTextureCache().unbindAllImageAsync();
    // Stays set until the closing action of the animation, or until the end of this method when
    // nothing is animated. Every path has to clear it, or later floor changes would be refused.
    floorSwitching = true;
    // Kept before the search overwrites currentFloorIndex, because comparing the two decides which
    // way the animation runs. A floor not found in the list leaves the index unchanged and so
    // takes the upward branch.
    const int oldIndex = currentFloorIndex;
    currentFloor = floor;
    for (std::size_t i = 0; i < floors.size(); ++i) {
        if (floors[i].getId() == floor.getId()) {
            currentFloorIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    // A floor without a colour keeps the background of the floor before it. The alpha value is
    // read but not applied.
    if (!floor.getBackgroundColor().empty()) {
        int r = 0, g = 0, b = 0, a = 0;
        ColorUtils::getRGBAFromHexString(floor.getBackgroundColor(), &r, &g, &b, &a);
        backgroundLayer->setColor(Platform::Color3B(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                    static_cast<std::uint8_t>(b)));
    }
    gestureNode->setMaxScale(static_cast<float>(floor.getMapZoomMax()));
    gestureNode->setMinScale(static_cast<float>(floor.getMapZoomMin()));
    gestureNode->updateContentSize(Size(floor.getWidth() / s, floor.getHeight() / s));

    // Tiles of a floor reached by an animation do not trust unrecorded cached files.
    std::shared_ptr<MultiLevelTileMap> incoming =
        MultiLevelTileMap::createForMap(floor, data->tileUrlPrefix, s, !animated);
    if (!incoming) {
        // The floor's figures are unusable (logged by the tile map): an empty floor of its size keeps the tree whole.
        incoming = std::make_shared<MultiLevelTileMap>();
        incoming->setAnchorPoint(Vec2(0.5f, 0.5f));
        // At least 1 by 1 even if the floor reports no size, so the placeholder node never has an
        // empty area.
        incoming->setContentSize(Size(std::max(1.0f, floor.getWidth() / s), std::max(1.0f, floor.getHeight() / s)));
    }
    std::shared_ptr<MultiLevelTileMap> outgoing = floorMapNode;
    Platform::Node* container = gestureNode->getContainerNode().get();

    if (!animated || !outgoing) {
        if (outgoing) outgoing->removeFromParent();
        floorMapNode = incoming;
        container->addChild(floorMapNode);
    } else {
        // Finds which part of the old floor lies under the window centre, as a fraction of its
        // size, so that the scaling grows or shrinks around what the user is looking at. On a 1000
        // by 800 floor the point (250, 600) gives (0.25, 0.75). The fraction is not limited to 0
        // to 1, since the centre may lie beside the floor.
        const Vec2 centreInOld = outgoing->convertToNodeSpace(windowCentre());
        const Size oldSize = outgoing->getContentSize();
        const Vec2 anchor(oldSize.width > 0 ? centreInOld.x / oldSize.width : 0.5f,
                          oldSize.height > 0 ? centreInOld.y / oldSize.height : 0.5f);
        // Must come before setSafeAnchor, which computes the node's position from the camera's
        // pivotLocation and needs the pivot to be the same point as the anchor.
        gestureNode->setPivotRelatedToWin(windowCentre());
        // The actions are run by the floor nodes themselves, so strong pointers in their callbacks
        // would keep the nodes alive in a cycle. Weak ones also let the scene go away in the
        // middle of a switch.
        std::weak_ptr<MapScene> self = std::static_pointer_cast<MapScene>(shared_from_this());
        std::weak_ptr<MultiLevelTileMap> oldNode = outgoing;
        std::weak_ptr<MultiLevelTileMap> newNode = incoming;
        auto removeOld = [oldNode] {
            if (auto old = oldNode.lock()) {
                old->removeAllChildren();
                old->removeFromParent();
            }
        };
        if (currentFloorIndex < oldIndex) {
            // Going down the list: the old floor lifts off over the new one.
            container->addChild(incoming, -1);
            setSafeAnchor(outgoing.get(), anchor);
            // Remembered so that update can pass the fade on to the old floor's children, after
            // floorMapNode already points to the new one.
            outgoingFloor_ = outgoing;
            outgoing->runAction(Platform::Sequence::create(
                {Platform::Spawn::create(
                     {Platform::EaseSineOut::create(Platform::ScaleTo::create(kSwitchSeconds, kSwitchScale)),
                      Platform::EaseSineOut::create(Platform::FadeOut::create(kSwitchSeconds))}),
                 Platform::CallFunc::create([self, removeOld] {
                     removeOld();
                     if (auto scene = self.lock()) scene->floorSwitching = false;
                 })}));
        } else {
            // Going up the list: the new floor settles in from above.
            container->addChild(incoming);
            // Called while the new floor still has scale 1, so the scale term in the position is
            // zero. Only then is the node enlarged and made transparent as the starting state of
            // the animation.
            setSafeAnchor(incoming.get(), anchor);
            incoming->setScale(kSwitchScale);
            incoming->setOpacity(0);
            // The old floor does not fade in this direction, so nothing may be left here from an
            // earlier downward switch.
            outgoingFloor_.reset();
            incoming->runAction(Platform::Sequence::create(
                {Platform::Spawn::create(
                     {Platform::EaseSineOut::create(Platform::ScaleTo::create(kSwitchSeconds, 1.0f)),
                      Platform::EaseSineOut::create(Platform::FadeIn::create(kSwitchSeconds))}),
                 Platform::CallFunc::create([self, removeOld, newNode] {
                     removeOld();
                     if (auto node = newNode.lock()) {
                         // Back to the centred anchor that a floor has without animation. At scale
                         // 1 this is the same place on screen, so nothing jumps.
                         node->setAnchorPoint(Vec2(0.5f, 0.5f));
                         node->setPosition(Vec2(0.0f, 0.0f));
                     }
                     if (auto scene = self.lock()) scene->floorSwitching = false;
                 })}));
        }
        // Everything below attaches to the new floor. The old route and dot nodes remain children
        // of the old floor and go with it when the animation ends.
        floorMapNode = incoming;
    }

    routeNode = ResultPathNode::create();
    // The fresh route node starts visible, so the hidden state of navigation step 2 has to be
    // applied again after every floor change.
    if (CoreEngine::getInstance()->getCurrentNavitaionStep() == 2) routeNode->hideSearchPath();
    floorMapNode->addChild(routeNode);
    gestureNode->setCurrentFloorNode(floorMapNode);
    positionDot = CurrentLocationNode::create();
    positionDot->setScale(kDotScale);
    positionDot->setColor(Platform::Color3B(0, 0, 255));
    // The origin stands for no earlier position: dotMoveSeconds then uses the fixed first duration
    // instead of a distance measured from a point on another floor.
    lastDotPosition = Vec2(0.0f, 0.0f);
    floorMapNode->addChild(positionDot);

    // Created once and attached to the scene, not to the floor, so that it outlives floor changes
    // and the language handler's weak pointer to it stays valid. Later floors only change its map
    // id.
    if (!clusteringLayer) {
        clusteringLayer = ClusteringLayer::create();
        addChild(clusteringLayer);
        clusteringLayer->setMapId(floor.getId(), force);
        gestureNode->setClusteringLayer(clusteringLayer);
    } else {
        clusteringLayer->setMapId(floor.getId(), force);
    }
    createRouteStepIndicators();
    // An animated switch is still running here and clears the flag in its last action.
    if (!animated || !outgoing) floorSwitching = false;
}

// Builds the bubble or icon for one step. A step with nothing to show yields a node without
// children, not null, so that the node list keeps the same indices as the engine's list. The first
// and last steps are such steps, which also guarantees that list[i + 1] exists further down.
std::shared_ptr<Platform::Node> MapScene::makeIndicatorNode(std::size_t i,
                                                            const std::vector<CoreEngine::RouteStepIndicator>& list) {
    if (i == 0 || i + 1 >= list.size()) return Platform::Node::create();
    const auto& indicator = list[i];
    LocalizationManager* l10n = LocalizationManager::getInstance();
    std::string text;
    // These path types name the floor the route continues on. If the next floor is not in the
    // list, the text stays empty and the step gets no bubble.
    if (indicator.pathType >= 1 && indicator.pathType <= 8) {
        for (const auto& f : floors) {
            if (f.getId() == indicator.nextMapId) {
                // The template comes from the host's translations: filled, never used as a printf format.
                text = Engine::fillTemplate(l10n->getLocalizedString("KESTRAMAP_SWITCH_FLOOR_CONTINUE"), {f.getName()});
                break;
            }
        }
    } else if (isOverviewIndicator(indicator.pathType)) {
        // These steps have no floor to name, so the area around the following step's position is
        // used. An area without a translated name gives no indicator.
        const auto& next = list[i + 1].position;
        const Data::Area area = Routing::Utilities::getAreaByCoordinate(glm::vec2(next.x, next.y), true, 0);
        const std::string name = l10n->getServerLocalizedString(area.getName());
        if (!name.empty())
            text = Engine::fillTemplate(l10n->getLocalizedString("KESTRAMAP_SWITCH_FLOOR_CONTINUE"), {name});
    }
    if (text.empty()) return Platform::Node::create();

    const float s = contentScale();
    auto holder = Platform::Node::create();
    holder->setPosition(convertPointToMapCoordinate(Vec2(indicator.position.x, indicator.position.y), true));
    holder->setGlobalZOrder(kIndicatorHolderOrder);
    holder->setTag(indicator.nodeValue);
    std::shared_ptr<Platform::Sprite> sprite;
    // The icon replaces the bubble in the path overview. If the image cannot be loaded, sprite
    // stays null and the text bubble below is built instead.
    if (MapController::getInstance()->isEnablePathOverview()) {
        sprite = Platform::Sprite::create(indicator.pathType == Routing::BaseEdge::PEOPLE_MOVER
                                              ? "icon_automated_people_mover@2x.png"
                                              : "icon_tour_hotel_coach@2x.png");
    }
    if (!sprite) {
        auto label = Platform::Label::createWithSystemFont(text, "Arial", 16);
        label->setTextColor(Platform::Color4B(68, 68, 68, 222));
        // The image measures are in pixels and divided by the content scale. The anchor lies at 17
        // % of the height, so the bubble stands mostly above its position.
        sprite =
            Platform::Sprite::createNinePatch("img_route_pop.png", Platform::Rect(30 / s, 30 / s, 142 / s, 42 / s));
        sprite->setAnchorPoint(Vec2(0.5f, 0.17f));
        const Size ls = label->getContentSize();
        // The bubble grows with its text: at content scale 2, a label of 80 by 20 gives 135 by 80.
        // The label then sits 8 points above the middle, at (67.5, 48).
        sprite->setContentSize(Size(ls.width + 110 / s, ls.height + 120 / s));
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size bs = sprite->getContentSize();
        label->setPosition(Vec2(bs.width * 0.5f, bs.height * 0.5f + 16 / s));
        label->setGlobalZOrder(kIndicatorLabelOrder);
        sprite->addChild(label);
    }
    sprite->setGlobalZOrder(kIndicatorBubbleOrder);
    holder->addChild(sprite);
    return holder;
}

// Discards and rebuilds all indicators. update calls this on each frame, so scale, rotation and
// visibility set on a node last for that frame only and have to be set again afterwards.
void MapScene::createRouteStepIndicators() {
    for (auto& node : routeStepIndicatorNodes) node->removeFromParent();
    routeStepIndicatorNodes.clear();
    if (!floorMapNode) return;
    const auto list = CoreEngine::getInstance()->getRouteStepIndictors();
    routeStepIndicatorNodes.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto node = makeIndicatorNode(i, list);
        // Placeholders stay out of the scene tree but are still stored, because update pairs nodes
        // and engine indicators by index.
        if (!node->getChildren().empty()) floorMapNode->addChild(node);
        routeStepIndicatorNodes.push_back(std::move(node));
    }
}

// Changes the anchor without moving the node on screen, given that the camera's pivot is the point
// the anchor names. With width 1000 and anchor 0.25, pivotLocation.x is 750 and x becomes 500 -
// 750 = -250; the left edge is then at -500, just as with a centred anchor at 0. The scale term
// cancels the shift of that edge when the node is already scaled.
void MapScene::setSafeAnchor(Platform::Node* node, const Vec2& anchor) {
    if (!node || !gestureNode) return;
    const double W = node->getContentSize().width;
    const double H = node->getContentSize().height;
    const double sx = node->getScaleX();
    const double sy = node->getScaleY();
    const Vec2 L = gestureNode->getCoord().pivotLocation;
    node->setAnchorPoint(anchor);
    const double x = (W * 0.5 - L.x) + anchor.x * W * (sx - 1.0);
    const double y = (H * 0.5 - L.y) + anchor.y * H * (sy - 1.0);
    node->setPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

// Lets the dot travel at a steady speed of mapScale * 2.5 map pixels per second. A distance of 50
// points at content scale 2 with mapScale 10 takes 100 / 25 = 4 seconds, before the limits are
// applied. A mapScale that is zero, negative or NaN gives the longest duration instead of a
// division by it.
float MapScene::dotMoveSeconds(const Vec2& from, const Vec2& to, float s, double mapScale) {
    if (from == Vec2(0.0f, 0.0f)) return kFirstDotMoveSeconds;
    const double perSecond = mapScale * 2.5;
    if (!(perSecond > 0.0)) return kLongestDotMoveSeconds;
    const double d = glm::distance(from, to) * s / perSecond;
    return static_cast<float>(std::clamp(d, double(kShortestDotMoveSeconds), double(kLongestDotMoveSeconds)));
}

// Turns the map against the heading, in whole degrees: heading 90 gives 270, and heading 0 gives
// 360, which the remainder brings back to 0. A change no larger than the step returns the old
// rotation, so sensor noise does not make the map tremble.
float MapScene::compassRotation(float heading, float rotation) {
    const float n = std::round(360.0f - heading);
    const float r = std::fmod(n + 360.0f, 360.0f);
    return std::fabs(r - rotation) > kCompassStepDegrees ? r : rotation;
}

// Gives the rotation that makes the leg from current to next point up the screen. Venue y grows
// downwards, so a leg to (0, -10) has the angle -90 and gives 720, that is 0; a leg to (10, 0)
// gives 630, that is 270. The sum lies between 450 and 810, so the remainder is never negative.
float MapScene::routeRotation(const Routing::Point& current, const Routing::Point& next) {
    const float a = std::atan2(next.y - current.y, next.x - current.x) * 57.29578f;
    return std::fmod(360.0f - (a - 90.0f) + 180.0f, 360.0f);
}

// Looks only at the first node of the route, the leg being walked. Without a leg to follow the
// present rotation is kept.
float MapScene::followRotation(const Routing::PathResult& route, float rotation) {
    if (route.empty()) return rotation;
    const Routing::PathNode& first = route.nodes.front();
    // A one-node route has no next vertex to turn towards.
    if (!first.current || !first.next) return rotation;
    return routeRotation(first.current->getPosition(), first.next->getPosition());
}

// The calculated bearing has priority and the raw compass is the fallback. The out parameter
// receives the bearing alone, kNoBearing included, so a caller can tell which source was used; it
// may be null.
float MapScene::headingForFrame(float* bearing) {
    const float compass = CoreEngine::getInstance()->getCompassData();
    const float b = Positioning::BearingCalculator::getInstance()->getBearing();
    if (bearing) *bearing = b;
    return b != kNoBearing ? b : compass;
}

void MapScene::applyCompassRotation(MapCoord& coord, float bearing) {
    CoreEngine* engine = CoreEngine::getInstance();
    if (!engine->isEnableCompass()) return;
    // While the user has moved the map away during navigation, the compass must not turn it under
    // their fingers.
    if (engine->isRecenterModeEnabled() && engine->getMapMode() == CoreEngine::MAP_MODE_NAVIGATION) return;
    const float h = bearing != kNoBearing ? bearing : engine->getCompassData();
    coord.rotation = compassRotation(h, coord.rotation);
}

void MapScene::update(float dt) {
    Scene::update(dt);
    // Frames can come before init has built these nodes, since updates are scheduled early in
    // init.
    if (!gestureNode || !floorMapNode) return;
    CoreEngine* engine = CoreEngine::getInstance();
    DataManager* data = DataManager::getInstance();
    auto* bearingCalculator = Positioning::BearingCalculator::getInstance();
    MapController* controller = MapController::getInstance();
    const float s = contentScale();
    const Vec2 centre = windowCentre();
    const Size containerSize = gestureNode->getContainerNode()->getContentSize();

    // 1. Calibration progress while navigating.
    const int mode = engine->getMapMode();
    if (mode == CoreEngine::MAP_MODE_NAVIGATION) {
        engine->calibratingStatusIndexChange(
            bearingCalculator->getBearingRecordCount() > 0 ? 3 : bearingCalculator->getStepCount());
    }
    // 2.
    createRouteStepIndicators();
    // 3.
    MapCoord coord = gestureNode->getCoord();
    // Uses the scale left by gestures and earlier frames; a zoom chosen further down reaches the
    // tiles on the next frame.
    floorMapNode->setMapScale(coord.scale);
    const Routing::PathResult route = engine->getPathResult();

    // 4. The camera follows the map mode.
    bool animate = false;
    if (mode == CoreEngine::MAP_MODE_NAVIGATION && !engine->isRecenterModeEnabled() && !gestureNode->isGesturing()) {
        // The pivot lands on the window centre, so turning afterwards keeps the dot there.
        coord.setCoordToScreenPosition(lastDotPosition, centre, containerSize);
        // With the compass on, step 6 turns the map instead; otherwise it follows the direction of
        // the route.
        if (!engine->isEnableCompass()) coord.rotation = followRotation(route, coord.rotation);
        animate = true;
    } else if (mode == CoreEngine::MAP_MODE_LOCATE && !gestureNode->isGesturing() &&
               positionDot->getPosition() != Vec2(0.0f, 0.0f)) {
        // Locate mode starts from an unturned map on each frame, so compassRotation in step 6
        // compares the heading with 0 and not with the last shown rotation.
        coord.rotation = 0.0f;
        // The default zoom is taken on entering from free mode or on the first locate frame, and
        // later frames keep the user's zoom. Coming from free mode does not use up the flag, so if
        // it is still set the following frame applies the default zoom once more.
        if (previousMapMode == CoreEngine::MAP_MODE_FREE || firstLocateFrame.exchange(false))
            coord.scale = static_cast<float>(data->defaultZoom);
        coord.setCoordToScreenPosition(lastDotPosition, centre, containerSize);
        animate = true;
    }
    // 5.
    previousMapMode = mode;
    // 6. The compass turns the map by more than the smallest steps only.
    float bearing = kNoBearing;
    headingForFrame(&bearing);
    applyCompassRotation(coord, bearing);
    // 7.
    gestureNode->setCoord(coord, animate, false);

    // 8. The route is handed over when it changes and the engine wants it shown.
    if (route.empty()) {
        // Storing the empty route in shownPathResult makes the same route count as new when it
        // returns. showSearchPath lifts the hiding that setCurrentFloor may have applied.
        routeNode->setVisible(false);
        routeNode->clearSearhResult();
        routeNode->showSearchPath();
        shownPathResult = route;
    } else if (!(route == shownPathResult) && engine->isShowCurrentPathResult()) {
        // Only prepares the node and records the route; the drawing is done in step 12 from
        // shownPathResult. A changed route that the engine does not want shown leaves the previous
        // one in place.
        routeNode->setVisible(true);
        routeNode->clearSearhResult();
        routeNode->setCurrentMapId(currentFloor.getId());
        shownPathResult = route;
    }

    // 9. The position dot.
    const auto location = engine->getCurrentLocation();
    if ((location.x == 0.0f && location.y == 0.0f) || !engine->isInsideRegion()) {
        positionDot->setVisible(false);
        // Without a position there is nothing to follow. The local mode value is not changed, so
        // the free mode takes effect on the next frame.
        if (mode == CoreEngine::MAP_MODE_LOCATE) engine->setMapMode(CoreEngine::MAP_MODE_FREE);
    } else if (location.floor == currentFloor.getId()) {
        positionDot->setVisible(true);
        const Vec2 p = convertPointToMapCoordinate(Vec2(location.x, location.y), true);
        // Comparing with the last target keeps a running move from being restarted on each frame.
        if (p != lastDotPosition) {
            positionDot->stopAllActions();
            // The move starts wherever the dot is now, while its duration is measured from the
            // previous target. lastDotPosition then holds the new target, so the camera heads for
            // the destination and not for the moving dot.
            positionDot->runAction(Platform::MoveTo::create(dotMoveSeconds(lastDotPosition, p, s, data->mapScale), p));
            lastDotPosition = p;
        }
        positionDot->setRealCompassDirection(engine->getCompassData());
        positionDot->setCompassDirection(bearing != kNoBearing ? bearing : engine->getCompassData());
    } else {
        positionDot->setVisible(false);
    }

    // 10-11. Indicators keep their screen size and stay upright.
    const MapCoord shown = gestureNode->getCoord();
    // Nodes on the floor are scaled along with it, so the inverse cancels the zoom: at scale 4
    // they get 0.25. The camera is read back after setCoord, so the overlays use the one the
    // gesture node reports.
    const float k = shown.scale > 0.0f ? 1.0f / shown.scale : 1.0f;
    const auto indicators = engine->getRouteStepIndictors();
    const bool overview = controller->isEnablePathOverview();
    // The engine is asked for its list a second time in this frame, so both lengths are checked
    // before pairing by index.
    for (std::size_t i = 0; i < routeStepIndicatorNodes.size() && i < indicators.size(); ++i) {
        auto& node = routeStepIndicatorNodes[i];
        node->setScale(k);
        node->setRotation(-shown.rotation);
        // The overview shows the two transport types on whatever floor they lie; otherwise just
        // the steps of the current floor are shown.
        node->setVisible(overview ? isOverviewIndicator(indicators[i].pathType)
                                  : indicators[i].mapId == currentFloor.getId());
    }

    // 12.
    if (engine->getCurrentNavitaionStep() == 2) {
        routeNode->clearSearhResult();
    } else {
        routeNode->drawResultPath(shownPathResult, currentFloor.getId(), shown.scale, shown.rotation);
    }

    // 13. The dot keeps its screen size; the accuracy circle grows with the map.
    for (const auto& child : positionDot->getChildren()) {
        // The accuracy circle stands for a distance on the floor, so it must not be scaled back
        // with the rest.
        if (child != positionDot->getRegionCircle()) child->setScale(k);
    }
    positionDot->setUserScale(k);
    positionDot->setRegionRadius(engine->getAccuracyRegion() / s);

    // 14.
    if (auto* cb = controller->getCallback()) cb->onMapCoordUpdate(shown);
    // 15.
    if (clusteringLayer)
        clusteringLayer->updateMapScaleAndRotation(floorMapNode->getNodeToWorldTransform(), shown.scale,
                                                   shown.rotation);
    // 16.
    reportBuildings();

    // Runs at the end of the frame so that nodes added during it, such as the rebuilt indicators,
    // take part in the fade.
    if (auto old = outgoingFloor_.lock()) cascadeOpacity(old.get());
    if (floorSwitching) cascadeOpacity(floorMapNode.get());
}

namespace {
// A shown image fetched by address that is still on its way, anywhere under node. One
// whose download failed (nothing cached, nothing pending) will not arrive before its retry.
bool waitsForImage(const Platform::Node& node) {
    // A hidden node is skipped together with its children, so tiles that are not shown cannot hold
    // up the answer.
    if (!node.isVisible()) return false;
    if (auto* remote = dynamic_cast<const URLSprite*>(&node)) {
        const bool failed = remote->getLastRequestTime() > 0.0 && !remote->isDownloading() &&
                            !remote->isLoadRequested() &&
                            !Platform::FileUtils::getInstance().isFileExist(remote->getCachePath());
        if (remote->isInsideBounds() && !remote->getImageNode() && !failed) return true;
    }
    for (const auto& child : node.getChildren())
        if (waitsForImage(*child)) return true;
    return false;
}
} // namespace

// Looks at the current tile level and the markers, not at other levels. Without a floor or a
// current level the answer is false, whereas a missing marker layer does not count against it.
bool MapScene::imagesArrived() const {
    if (!floorMapNode) return false;
    const TileMap* level = floorMapNode->getCurrentLevelNode();
    if (!level || waitsForImage(*level)) return false;
    return !clusteringLayer || !waitsForImage(*clusteringLayer);
}

// Measures from the top edge, like the building outlines converted without a flip, so the two can
// be compared. The caller makes sure that floorMapNode exists.
Vec2 MapScene::screenCentreFromTop() const {
    const Vec2 p = floorMapNode->convertToNodeSpace(windowCentre());
    return Vec2(p.x, floorMapNode->getContentSize().height - p.y);
}

// Called on each frame and keeps no memory: the host is told again for as long as the window
// centre lies in a building, and once per building if outlines overlap.
void MapScene::reportBuildings() {
    auto* cb = MapController::getInstance()->getCallback();
    if (!cb) return;
    const Vec2 point = screenCentreFromTop();
    const bool moving = touchMoving || gestureNode->isPanning();
    for (Data::DynamicFloorData* building : DataManager::getInstance()->dynamicFloorData) {
        if (!building) continue;
        std::vector<glm::vec2> outline;
        for (const auto& v : building->getCoordinates()) {
            // A vertex with fewer than two numbers is left out; the outline is formed from the
            // remaining ones.
            if (v.size() >= 2) outline.push_back(convertPointToMapCoordinate(Vec2(float(v[0]), float(v[1])), false));
        }
        if (Routing::Utilities::isInsidePolygon(point, outline)) cb->onInsideBuilding(building, moving);
    }
}

// The position is in floor points from the top when it is the screen centre, and in venue pixels
// otherwise; the flag decides whether it is divided by the content scale. Each building whose
// outline contains the point gets the floor value.
void MapScene::setDefaultFloorForBuildingWithLocation(int x, int y, int floorValue, bool locationIsScreenCentre) {
    const float s = contentScale();
    // A venue location flipped into the floor node and measured again from the top is (x / s, y / s).
    const Vec2 point = locationIsScreenCentre ? Vec2(float(x), float(y)) : Vec2(x / s, y / s);
    for (Data::DynamicFloorData* building : DataManager::getInstance()->dynamicFloorData) {
        if (!building) continue;
        std::vector<glm::vec2> outline;
        for (const auto& v : building->getCoordinates()) {
            if (v.size() >= 2) outline.push_back(convertPointToMapCoordinate(Vec2(float(v[0]), float(v[1])), false));
        }
        if (Routing::Utilities::isInsidePolygon(point, outline)) building->setDefaultFloor(floorValue);
    }
}

void MapScene::setDefaultFloorForBuilding(int floorValue) {
    if (!floorMapNode) return;
    const Vec2 p = screenCentreFromTop();
    // The cast drops the fraction, so the tested point can differ from the centre by just under
    // one point in each direction.
    setDefaultFloorForBuildingWithLocation(static_cast<int>(p.x), static_cast<int>(p.y), floorValue, true);
}

// Keeps the present rotation and changes only zoom and place. The position belongs to the current
// floor, so a floor change has to come first.
void MapScene::jumpToPosition(const Routing::Point& position, float scale) {
    if (!gestureNode) return;
    const Vec2 p = convertPointToMapCoordinate(Vec2(position.x, position.y), true);
    MapCoord c = gestureNode->getCoord();
    c.scale = scale;
    c.setCoordToScreenPosition(p, windowCentre(), gestureNode->getContainerNode()->getContentSize());
    gestureNode->setCoord(c, true, true);
}

// Unlike the overload with a scale, this one also turns the map upright and uses the venue's
// default zoom. The target may be any screen point, for instance one above a panel.
void MapScene::jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint) {
    if (!gestureNode) return;
    const Vec2 p = convertPointToMapCoordinate(Vec2(position.x, position.y), true);
    MapCoord c = gestureNode->getCoord();
    c.rotation = 0.0f;
    c.scale = static_cast<float>(DataManager::getInstance()->defaultZoom);
    c.setCoordToScreenPosition(p, Vec2(screenPoint.x, screenPoint.y),
                               gestureNode->getContainerNode()->getContentSize());
    gestureNode->setCoord(c, true, true);
}

MapCoord MapScene::getMapCoord() const { return gestureNode ? gestureNode->getCoord() : MapCoord::defaultCoord(); }

void MapScene::setMapCoord(const MapCoord& coord) {
    if (gestureNode) gestureNode->setCoord(coord, true, true);
}

// Here y is measured up from the bottom of the floor, unlike in screenCentreFromTop. Without a
// floor the result is (0, 0).
Vec2 MapScene::getScreenCenter() const {
    return floorMapNode ? floorMapNode->convertToNodeSpace(windowCentre()) : Vec2(0.0f, 0.0f);
}

bool MapScene::isShowingOutLineMap() const { return floorMapNode && floorMapNode->isShowingOutlineMap(); }

void MapScene::setSelectedPOIId(int poiId) {
    if (clusteringLayer) clusteringLayer->addPinAtPOIById(poiId);
}

void MapScene::deselectAllPOI() {
    if (clusteringLayer) clusteringLayer->clearAllPins();
}

void MapScene::onTouchesBegan(const Platform::TouchList& touches, Platform::Event*) {
    touchMoving = false;
    // A start time is kept for a single finger only; with several fingers the largest possible
    // value takes its place.
    touchBeganTimeMs = touches.size() == 1 ? static_cast<std::int64_t>(Stage::getInstance().getTime() * 1000.0)
                                           : std::numeric_limits<std::int64_t>::max();
    // The reference for onTouchesMoved, which measures how far the dot has been carried across the
    // screen since this moment.
    if (positionDot && floorMapNode)
        dotScreenPositionAtTouchBegan = floorMapNode->convertToWorldSpace(positionDot->getPosition());
}

void MapScene::onTouchesMoved(const Platform::TouchList&, Platform::Event*) {
    touchMoving = true;
    CoreEngine* engine = CoreEngine::getInstance();
    if (engine->getMapMode() != CoreEngine::MAP_MODE_LOCATE || !positionDot || !floorMapNode) return;
    // The dot's own movement on screen is measured, not the finger's, so a zoom around the dot
    // does not end locate mode.
    const Vec2 now = floorMapNode->convertToWorldSpace(positionDot->getPosition());
    if (glm::distance(now, dotScreenPositionAtTouchBegan) >= engine->getConfig().navigationRecenterDelta) {
        // The user dragged the located map away.
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        // In free mode update would still turn the map by the compass, so it is switched off
        // together with the following.
        engine->setEnableCompass(false, false);
    }
}

void MapScene::onTouchesEnded(const Platform::TouchList& touches, Platform::Event*) {
    touchMoving = false;
    if (touches.empty()) return;
    const auto& first = touches.front();
    // The straight distance between start and end of the first touch; a finger that wanders and
    // returns to its start counts as not moved.
    const float d = glm::distance(first->getStartLocationInView(), first->getLocationInView());
    CoreEngine* engine = CoreEngine::getInstance();
    if (!engine->getPathResult().empty()) {
        // Dragging along a route stops the camera from following in navigation until recenter mode
        // is left again. While a route exists, a tap does not reach the markers.
        if (d >= engine->getConfig().navigationRecenterDelta) engine->setRecenterModeEnabled(true);
    } else if (!MapController::getInstance()->isOverviewing() && d < kTapDistance && clusteringLayer) {
        // A tap: marker selection.
        clusteringLayer->onTouch(*first);
    }
}

} // namespace Velm::MapView
