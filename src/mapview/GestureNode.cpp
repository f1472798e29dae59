/*
 * Turns touches into a camera coordinate and applies it to two nested nodes, a transform node
 * around the map container. The touch handlers change coord_ and the velocities; applyFrame, run
 * by each update and by an unanimated setCoord, adds inertia while no finger is held, applies the
 * boundary and writes the nodes. A gesture begins undecided and becomes a tap, a pan, or a zoom
 * with or without rotation, until the touches end. createWithContentSize runs init, which builds
 * the nodes and the listener everything else relies on.
 */
#include "mapview/GestureNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mapview/GestureAnimator.h"
#include "mapview/MapController.h"
#include "platform/Log.h"
#include "platform/Stage.h"

namespace Velm::MapView {

namespace {
constexpr const char* kTag = "KestraMapController";

Vec2 windowCentre() {
    const Size w = Platform::Stage::getInstance().getWinSize();
    return Vec2(w.width * 0.5f, w.height * 0.5f);
}

bool pathOverviewShown() { return MapController::getInstance()->isEnablePathOverview(); }

// Lets isPanning treat the tail of the inertia as rest: 0.004 becomes 0, while 0.006 becomes 0.01.
float roundedToHundredths(float v) { return std::round(v * 100.0f) / 100.0f; }
} // namespace

std::shared_ptr<GestureNode> GestureNode::createWithContentSize(const Size& containerSize) {
    auto node = std::make_shared<GestureNode>();
    if (!node->init(containerSize)) return nullptr;
    return node;
}

GestureNode::GestureNode() = default;

GestureNode::~GestureNode() {
    // The listener's lambdas hold a plain this, so it has to leave the dispatcher before the node
    // is gone. It is null if init never ran.
    if (listener_) Platform::Stage::getInstance().getEventDispatcher().removeEventListener(listener_);
}

bool GestureNode::init(const Size& containerSize) {
    auto& stage = Platform::Stage::getInstance();
    setContentSize(stage.getWinSize());
    coord_ = Coord::defaultCoord(stage.getWinSize());

    transformNode_ = Platform::Node::create();
    addChild(transformNode_);
    containerNode_ = Platform::Sprite::create();
    containerNode_->setAnchorPoint(Vec2(0.5f, 0.5f));
    containerNode_->setContentSize(containerSize);
    transformNode_->addChild(containerNode_);

    listener_ = Platform::EventListenerTouchAllAtOnce::create();
    listener_->onTouchesBegan = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesBegan(t, e); };
    listener_->onTouchesMoved = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesMoved(t, e); };
    listener_->onTouchesEnded = [this](const Platform::TouchList& t, Platform::Event* e) { onTouchesEnded(t, e); };
    // Copies the handler, so it must follow the assignment of onTouchesEnded. A cancelled touch
    // ends the gesture the same way, and no finger stays held.
    listener_->onTouchesCancelled = listener_->onTouchesEnded;
    stage.getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);

    // applyBoundary compares with the last shown coordinate, so shown_ needs a value before the
    // first applyFrame.
    shown_ = coord_;
    applyFrame(0.0f);
    scheduleUpdate();
    return true;
}

bool GestureNode::isPanning() const {
    return roundedToHundredths(panVelocity_.x) != 0.0f && roundedToHundredths(panVelocity_.y) != 0.0f;
}

void GestureNode::updateContentSize(const Size& size) { containerNode_->setContentSize(size); }

Vec2 GestureNode::getLocation(const Vec2& viewPoint) {
    // Flips y from growing downwards to growing upwards: in a window 640 high, y 100 becomes 540.
    return Vec2(viewPoint.x, Platform::Stage::getInstance().getWinSize().height - viewPoint.y);
}

void GestureNode::setCoord(const Coord& c, bool animated, bool stopRunning) {
    if (c == coord_) return;
    if (!c.isFinite()) {
        // One NaN would stay in the camera for good: inertia, boundary and every
        // later step would carry it on.
        Platform::Log::debug(kTag, "setCoord ignored: the coordinate is not finite");
        return;
    }
    if (stopRunning) stopAllActions();
    if (animated) {
        // Only one animation runs at a time: a new animated request is dropped while another is
        // going, unless stopRunning has just cleared it.
        if (getNumberOfRunningActions() > 0) return;
        // Left-over inertia would be added on top of the animation's own steps, so all three
        // velocities are cleared.
        panVelocity_ = Vec2(0.0f, 0.0f);
        scaleVelocity_ = 0.0f;
        rotationVelocity_ = 0.0f;
        Coord target = c;
        // Clamped before the animation is planned. Otherwise it would reach the limit early and
        // stand still for the rest of its time.
        target.scale = GestureRules::clampScale(target.scale, minScale_, maxScale_);
        runAction(GestureAnimator::create(kAnimationSeconds, target));
        return;
    }
    coord_ = c;
    coord_.scale = GestureRules::clampScale(coord_.scale, minScale_, maxScale_);
    applyFrame(0.0f);
}

void GestureNode::setScale(float scale, bool animated) {
    Coord c = coord_;
    c.scale = scale;
    setCoord(c, animated, false);
}

void GestureNode::update(float dt) { applyFrame(dt); }

void GestureNode::applyFrame(float dt) {
    // Inertia needs time to pass: the immediate update of setCoord (dt 0) only
    // applies the boundary and the transforms.
    if (activeTouches_.empty() && dt > 0.0f) {
        const float k = GestureRules::inertiaFactor(dt);
        panVelocity_ *= k;
        // Subtracted because onPan stores the velocity as old minus new position. It is a distance
        // per frame, so it is not multiplied by dt; only the decay factor depends on dt.
        coord_.pivotScreen -= panVelocity_;
        scaleVelocity_ *= k;
        coord_.scale = GestureRules::clampScale(coord_.scale + scaleVelocity_, minScale_, maxScale_);
        rotationVelocity_ *= k;
        coord_.rotation += rotationVelocity_;
    }
    if (boundaryEnabled_) {
        coord_ = GestureRules::applyBoundary(coord_, shown_, containerNode_->getContentSize(), getContentSize());
    }
    transformNode_->setPosition(coord_.pivotScreen);
    transformNode_->setRotation(coord_.rotation);
    transformNode_->Node::setScale(coord_.scale);
    containerNode_->setPosition(coord_.pivotLocation);
    shown_ = coord_;

    if (tapPending_) {
        // An immediate setCoord passes dt 0, so only real frames use up the waiting time for a
        // second tap.
        tapTimer_ += dt;
        if (tapTimer_ >= GestureRules::kDoubleTapSeconds) {
            tapPending_ = false;
            tapTimer_ = 0.0f;
        }
    }

    if (auto layer = clusteringLayer_.lock()) {
        auto floor = currentFloorNode_.lock();
        // Read after the nodes were placed above, so the layer gets this frame's transform.
        // Without a current floor it gets the identity, still with the true scale and rotation.
        const Platform::Mat4 transform = floor ? floor->getNodeToWorldTransform() : Platform::Mat4(1.0f);
        layer->updateMapScaleAndRotation(transform, coord_.scale, coord_.rotation);
    }
}

void GestureNode::onTouchesBegan(const Platform::TouchList& touches, Platform::Event*) {
    if (pathOverviewShown()) return;
    for (const auto& t : touches) {
        // A touch already held is not added again, since the length of this list decides between
        // one-finger and two-finger gestures.
        if (std::find(activeTouches_.begin(), activeTouches_.end(), t) == activeTouches_.end()) {
            activeTouches_.push_back(t);
        }
    }
    // A finger added during a pan brings the state back to began, which lets the pan turn into a
    // zoom. One added while still in began keeps the recorded start values.
    if (gestureState_ != kStateBegan) {
        gestureState_ = kStateBegan;
        gesturing_ = true;
        analyticsValues_["startPanX"] = coord_.pivotLocation.x;
        analyticsValues_["startPanY"] = coord_.pivotLocation.y;
        analyticsValues_["startZoom"] = coord_.scale;
        analyticsValues_["startRotate"] = coord_.rotation;
    }
    panVelocity_ = Vec2(0.0f, 0.0f);
    scaleVelocity_ = 0.0f;
    rotationVelocity_ = 0.0f;
}

void GestureNode::onTouchesMoved(const Platform::TouchList&, Platform::Event* event) {
    if (pathOverviewShown() || activeTouches_.empty()) return;
    if (gestureState_ & kStateBegan) {
        if (activeTouches_.size() != 2) {
            const auto& t = activeTouches_.front();
            if (GestureRules::startsPan(t->getStartLocation(), t->getLocation())) {
                gestureState_ = kStatePan;
                // Panning starts from the finger's present place, so the onPan call below moves
                // nothing yet and the map doesn't jump by the distance needed to recognise the
                // pan.
                lastPanLocation_ = t->getLocation();
            }
        } else {
            const auto& a = activeTouches_[0];
            const auto& b = activeTouches_[1];
            const auto kind = GestureRules::classifyTwoFingers(
                a->getStartLocation(), a->getLocation(), b->getStartLocation(), b->getLocation(),
                a->getPreviousLocation() - b->getPreviousLocation(), a->getLocation() - b->getLocation());
            if (kind != GestureRules::TwoFingerStart::Wait) {
                // The states are bits: a zoom may carry the rotate bit too, and onZoomAndRoate
                // turns the map only when it is set.
                gestureState_ = kind == GestureRules::TwoFingerStart::Zoom ? kStateZoom : (kStateZoom | kStateRotate);
                const Vec2 mid = (a->getLocation() + b->getLocation()) * 0.5f;
                // Moves the pivot between the fingers, so the scaling and turning that follow act
                // around that point.
                coord_.updatePivotToLocation(mid);
                lastPanLocation_ = mid;
            }
        }
    }
    if (gestureState_ & kStatePan) {
        if (activeTouches_.size() == 1) {
            onPan(activeTouches_.front());
        } else {
            gestureState_ = kStateNone;
            if (event) event->stopPropagation();
        }
    }
    if (gestureState_ & (kStateZoom | kStateRotate)) onZoomAndRoate();
}

void GestureNode::onPan(const std::shared_ptr<Platform::Touch>& touch) {
    const Vec2 p = touch->getLocation();
    // Points from the new place back to the old: a finger moving 10 to the right gives d.x = -10,
    // and subtracting it moves the map 10 to the right.
    const Vec2 d = lastPanLocation_ - p;
    coord_.pivotScreen -= d;
    lastPanLocation_ = p;
    // Averages with the earlier value to smooth jitter: from rest, two steps of 8 give 4 and then
    // 6.
    panVelocity_ = (panVelocity_ + d) * 0.5f;
}

void GestureNode::onZoomAndRoate() {
    if (activeTouches_.size() != 2) return;
    const auto& a = activeTouches_[0];
    const auto& b = activeTouches_[1];
    const Vec2 previous = a->getPreviousLocation() - b->getPreviousLocation();
    const Vec2 current = a->getLocation() - b->getLocation();
    const float previousDistance = glm::length(previous);
    // Fingers that started on one spot give no ratio to scale by.
    if (!(previousDistance > 0.0f)) return;

    const Vec2 mid = (a->getLocation() + b->getLocation()) * 0.5f;
    // Two fingers moving together also pan: the pivot follows their midpoint.
    coord_.pivotScreen -= lastPanLocation_ - mid;
    lastPanLocation_ = mid;
    if (gestureState_ & kStateRotate) {
        const float old = coord_.rotation;
        coord_.rotation += GestureRules::rotationStepDegrees(previous, current);
        rotationVelocity_ = ((coord_.rotation - old) + rotationVelocity_) * 0.5f;
    }
    const float oldScale = coord_.scale;
    // Scales by the ratio of finger distances: at scale 2, going from 100 to 110 apart gives 2.2,
    // within the limits.
    coord_.scale =
        GestureRules::clampScale(coord_.scale * glm::length(current) / previousDistance, minScale_, maxScale_);
    // Measured after clamping, so at a limit the velocity halves with each move instead of
    // building up.
    scaleVelocity_ = ((coord_.scale - oldScale) + scaleVelocity_) * 0.5f;
}

void GestureNode::dropEndedTouches(const Platform::TouchList& touches) {
    for (const auto& t : touches) {
        const int id = t->getId();
        // Matches by id, while onTouchesBegan compares the touch pointers. An id that isn't held
        // changes nothing.
        activeTouches_.erase(std::remove_if(activeTouches_.begin(), activeTouches_.end(),
                                            [id](const auto& held) { return held->getId() == id; }),
                             activeTouches_.end());
    }
}

void GestureNode::onTouchesEnded(const Platform::TouchList& touches, Platform::Event*) {
    if (pathOverviewShown()) {
        // Touches that went down before the overview began must not stay held:
        // they would block the inertia and miscount the fingers of later gestures.
        dropEndedTouches(touches);
        if (activeTouches_.empty()) {
            gestureState_ = kStateNone;
            gesturing_ = false;
        }
        return;
    }
    // Still in began means that no movement was recognised, so this is a tap. The ended touches
    // are dropped only at the end of the function, because onTap needs the first of them.
    if (!activeTouches_.empty() && gestureState_ == kStateBegan) {
        gestureState_ = kStateTap;
        onTap(activeTouches_.front());
    }
    // Puts the pivot back at the window's centre, so a later change of scale acts around the
    // middle and not around the last finger position.
    coord_.updatePivotToLocation(windowCentre());
    gestureState_ = kStateNone;
    gesturing_ = false;

    analyticsValues_["selected_floor_id"] = MapController::getInstance()->getCurrentFloor().getId();
    analyticsValues_["endPanX"] = coord_.pivotLocation.x;
    analyticsValues_["endPanY"] = coord_.pivotLocation.y;
    analyticsValues_["endZoom"] = coord_.scale;
    analyticsValues_["endRotate"] = coord_.rotation;
    Host::AnalyticsLogger::getInstance()->logEvent("Main_Gesture", analyticsValues_);

    dropEndedTouches(touches);
}

void GestureNode::onTap(const std::shared_ptr<Platform::Touch>& touch) {
    const Vec2 location = touch->getLocation();
    if (!tapPending_) {
        tapPending_ = true;
        tapTimer_ = 0.0f;
        firstTapLocation_ = location;
        return;
    }
    // A second tap too far away is ignored and the first stays pending until its time runs out, so
    // a third tap near the first can still complete the pair.
    if (GestureRules::isDoubleTap(firstTapLocation_, location)) {
        onDoubleTap(touch);
        tapPending_ = false;
        tapTimer_ = 0.0f;
    }
}

void GestureNode::onDoubleTap(const std::shared_ptr<Platform::Touch>& touch) {
    // The pivot goes to the tapped point first, so the doubling zooms in there. setCoord clamps
    // the result: scale 1.5 aims for 3, or for maxScale_ if that is lower.
    coord_.updatePivotToLocation(touch->getLocation());
    setScale(coord_.scale * 2.0f, true);
}

float GestureNode::scaleForBounds(const Platform::Rect& bounds, const Padding& padding) const {
    return GestureRules::scaleForBounds(bounds, padding, getContentSize());
}

void GestureNode::fitBounds(const Platform::Rect& bounds, const Padding& padding, bool animated, bool forceOutlineMap) {
    float s = scaleForBounds(bounds, padding);
    if (!(std::isfinite(s) && s > 0.0f && s < std::numeric_limits<float>::max())) {
        // A rectangle without area (or a padding that leaves no room) has no scale to fit.
        Platform::Log::debug(kTag, "needOverview fitBounds ignored: no usable scale for the bounds");
        return;
    }
    const Vec2 target = GestureRules::paddedCentre(padding, Platform::Stage::getInstance().getWinSize());
    Coord c = Coord::defaultCoord(Platform::Stage::getInstance().getWinSize());
    // Places the middle of the bounds at the centre of the area the padding leaves free. c starts
    // from the default coordinate, so the fit replaces the user's rotation as well.
    c.setCoordToScreenPosition(Vec2(bounds.getMidX(), bounds.getMidY()), target, containerNode_->getContentSize());
    // The cap only lowers the scale; a fit already at or below it is kept as computed.
    if (forceOutlineMap && s > GestureRules::kOutlineMapScaleCap) {
        s = GestureRules::kOutlineMapScaleCap;
        Platform::Log::debug(kTag, "needOverview forceOutLineMap true");
    } else {
        Platform::Log::debug(kTag, "needOverview forceOutLineMap false");
    }
    c.scale = s;
    // stopRunning is true so that a running animation can't cause setCoord to drop this request.
    setCoord(c, animated, true);
}

} // namespace Velm::MapView
