#pragma once
// The user's position dot: the dot, its heading arrow, a halo and the accuracy
// circle, plus two heading arrows drawn only while the map controller is in debug.
#include <memory>

#include "platform/Geometry.h"
#include "platform/Layer.h"
#include "platform/Sprite.h"

namespace Velm::MapView {

class CurrentLocationNode : public Platform::Layer {
public:
    static constexpr float kNodeOrder = 900.0f;
    static constexpr float kHaloOrder = 901.0f;
    static constexpr float kRegionOrder = 902.0f;
    static constexpr float kHeadingOrder = 902.0f;
    static constexpr float kDotNodeOrder = 903.0f;
    static constexpr float kDotOrder = 904.0f;
    static constexpr float kBearingArrowOrder = 200000.0f;
    // The accuracy circle follows at most every this many calls plus one.
    static constexpr int kRadiusUpdateInterval = 100;

    static std::shared_ptr<CurrentLocationNode> create();
    CurrentLocationNode();

    void setCompassDirection(float degrees);
    void setRealCompassDirection(float degrees);
    // The diameter of the accuracy circle, in floor-node points; throttled.
    void setRegionRadius(float diameter);
    float getRegionRedius() const { return regionRadius_; }
    void setRegionColor(const Platform::Color4F& color) { regionColor_ = color; }
    const Platform::Color4F& getRegionColor() const { return regionColor_; }
    void setUserScale(float scale) { userScale_ = scale; }
    float getUserScale() const { return userScale_; }
    float getCompassDirection() const { return compassDirection_; }

    const std::shared_ptr<Platform::Node>& getDotNode() const { return dotNode_; }
    const std::shared_ptr<Platform::Sprite>& getRegionCircle() const { return regionCircle_; }
    const std::shared_ptr<Platform::Sprite>& getDotSprite() const { return dotSprite_; }
    const std::shared_ptr<Platform::Sprite>& getHeadingArrow() const { return headingArrow_; }
    const std::shared_ptr<Platform::Sprite>& getBearingArrow() const { return bearingArrow_; }
    const std::shared_ptr<Platform::Sprite>& getRawCompassArrow() const { return rawCompassArrow_; }
    const std::shared_ptr<Platform::Sprite>& getHaloSprite() const { return haloSprite_; }

private:
    void init();

    Platform::Color4F regionColor_{106.0f / 255.0f, 205.0f / 255.0f, 1.0f, 1.0f};
    float regionRadius_ = 6.0f;
    float compassDirection_ = 0.0f;
    float userScale_ = 1.0f;
    std::shared_ptr<Platform::Node> dotNode_;
    std::shared_ptr<Platform::Sprite> dotSprite_;
    std::shared_ptr<Platform::Sprite> headingArrow_;
    std::shared_ptr<Platform::Sprite> bearingArrow_;
    std::shared_ptr<Platform::Sprite> rawCompassArrow_;
    int radiusUpdateCountdown_ = kRadiusUpdateInterval;
    std::shared_ptr<Platform::Sprite> haloSprite_;
    std::shared_ptr<Platform::Sprite> regionCircle_;
};

} // namespace Velm::MapView
