#pragma once
// The node that holds the map and turns touches into a map camera: pan with one
// finger, pinch and twist with two, double tap to zoom in, inertia after the
// fingers lift and a boundary that keeps the floor on screen. Its state is one
// MapCoord; the decisions live in GestureRules. The node listens to touches
// itself (all at once, scene-graph priority) from its creation; a scene that
// also wants the touches adds a listener of its own.
#include <memory>
#include <string>

#include "host/AnalyticsLogger.h"
#include "mapview/GestureRules.h"
#include "mapview/MapCoord.h"
#include "platform/EventDispatcher.h"
#include "platform/Node.h"
#include "platform/Sprite.h"

namespace Velm::MapView {

// Told about every camera change (the marker layer lays its labels out from it).
class MapCameraObserver {
public:
    virtual ~MapCameraObserver() = default;
    virtual void updateMapScaleAndRotation(const Platform::Mat4& floorToWorld, float scale, float rotation) = 0;
};

class GestureNode : public Platform::Node {
public:
    using Coord = MapCoord;

    // Bits of gestureState.
    static constexpr int kStateNone = 0;
    static constexpr int kStatePan = 2;
    static constexpr int kStateZoom = 4;
    static constexpr int kStateRotate = 8;
    static constexpr int kStateTap = 32;
    static constexpr int kStateBegan = 64;

    static constexpr float kAnimationSeconds = 0.3f;

    // A window-sized node whose container holds a floor of the given size (points).
    static std::shared_ptr<GestureNode> createWithContentSize(const Size& containerSize);
    GestureNode();
    ~GestureNode() override;

    Coord getCoord() const { return coord_; }
    void setCoord(const Coord& c, bool animated, bool stopRunning);
    void setScale(float scale, bool animated);
    void setMaxScale(float s) { maxScale_ = s; }
    float getMaxScale() const { return maxScale_; }
    void setMinScale(float s) { minScale_ = s; }
    float getMinScale() const { return minScale_; }
    void setBoundaryEnabled(bool enabled) { boundaryEnabled_ = enabled; }
    bool isBoundaryEnabled() const { return boundaryEnabled_; }
    bool isGesturing() const { return gesturing_; }
    bool isPanning() const;
    int getGestureState() const { return gestureState_; }
    void updateContentSize(const Size& size);
    const std::shared_ptr<Platform::Sprite>& getContainerNode() const { return containerNode_; }
    const std::shared_ptr<Platform::Node>& getTransformNode() const { return transformNode_; }
    void setPivotRelatedToWin(const Vec2& screenPoint) { coord_.updatePivotToLocation(screenPoint); }
    void setClusteringLayer(const std::shared_ptr<MapCameraObserver>& layer) { clusteringLayer_ = layer; }
    void setCurrentFloorNode(const std::shared_ptr<Platform::Node>& floorNode) { currentFloorNode_ = floorNode; }

    float scaleForBounds(const Platform::Rect& bounds, const Padding& padding) const;
    void fitBounds(const Platform::Rect& bounds, const Padding& padding, bool animated, bool forceOutlineMap);

    // View coordinates (origin top-left) to screen points (origin bottom-left).
    static Vec2 getLocation(const Vec2& viewPoint);
    // (atan2(a) - atan2(b)) in degrees.
    static float getRotationRadians(const Vec2& a, const Vec2& b) { return GestureRules::rotationDegrees(a, b); }

    Vec2 getPanVelocity() const { return panVelocity_; }
    float getScaleVelocity() const { return scaleVelocity_; }
    float getRotationVelocity() const { return rotationVelocity_; }
    bool isTapPending() const { return tapPending_; }
    std::size_t getActiveTouchCount() const { return activeTouches_.size(); }

    void update(float dt) override;

    virtual void onTouchesBegan(const Platform::TouchList& touches, Platform::Event* event);
    virtual void onTouchesMoved(const Platform::TouchList& touches, Platform::Event* event);
    virtual void onTouchesEnded(const Platform::TouchList& touches, Platform::Event* event);
    virtual void onPan(const std::shared_ptr<Platform::Touch>& touch);
    virtual void onZoomAndRoate();
    virtual void onDoubleTap(const std::shared_ptr<Platform::Touch>& touch);
    virtual void onTap(const std::shared_ptr<Platform::Touch>& touch);

private:
    bool init(const Size& containerSize);
    // One frame of inertia, boundary, node transforms and the tap timer.
    void applyFrame(float dt);
    void dropEndedTouches(const Platform::TouchList& touches);

    float scaleVelocity_ = 0.0f;
    float rotationVelocity_ = 0.0f;
    Vec2 panVelocity_{0.0f, 0.0f};
    Platform::TouchList activeTouches_;
    Vec2 lastPanLocation_{0.0f, 0.0f};
    Coord coord_;
    // The camera the nodes were last drawn with; the boundary measures it.
    Coord shown_;
    float minScale_ = 0.3f;
    float maxScale_ = 10.0f;
    std::shared_ptr<Platform::Node> transformNode_;
    std::shared_ptr<Platform::Sprite> containerNode_;
    int gestureState_ = kStateNone;
    bool gesturing_ = false;
    bool boundaryEnabled_ = true;
    std::weak_ptr<MapCameraObserver> clusteringLayer_;
    std::weak_ptr<Platform::Node> currentFloorNode_;
    Host::AnalyticsParameters analyticsValues_;
    bool tapPending_ = false;
    float tapTimer_ = 0.0f;
    Vec2 firstTapLocation_{0.0f, 0.0f};
    std::shared_ptr<Platform::EventListenerTouchAllAtOnce> listener_;
};

} // namespace Velm::MapView
