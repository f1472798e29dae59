/*
 * Builds the position dot as a small tree of sprites and then adjusts it through a few setters.
 * The halo and the accuracy circle hang directly under the layer, while the dot and the arrows
 * hang under dotNode_, so moving or turning dotNode_ leaves the two circles alone. After init() a
 * heading only rotates, shows or hides sprites, and an accuracy value only rescales regionCircle_,
 * at a throttled rate.
 */
#include "mapview/widgets/CurrentLocationNode.h"

#include <cmath>

#include "mapview/MapController.h"
#include "platform/Log.h"

namespace Velm::MapView {

namespace {
// Alpha is dropped here; the circle gets its transparency from setOpacity() instead.
Platform::Color3B toColor3B(const Platform::Color4F& c) {
    const Platform::Color4B b(c);
    return Platform::Color3B(b.r, b.g, b.b);
}
} // namespace

// The constructor leaves the child pointers null and the setters use them unchecked, so a node has
// to come from here.
std::shared_ptr<CurrentLocationNode> CurrentLocationNode::create() {
    auto node = std::make_shared<CurrentLocationNode>();
    node->init();
    return node;
}

CurrentLocationNode::CurrentLocationNode() = default;

void CurrentLocationNode::init() {
    setGlobalZOrder(kNodeOrder);
    const bool debug = MapController::getInstance()->isDebug();

    haloSprite_ = Platform::Sprite::create("Circle.png");
    haloSprite_->setColor(Platform::Color3B(38, 171, 202));
    haloSprite_->setOpacity(63);
    haloSprite_->setVisible(false);
    haloSprite_->setGlobalZOrder(kHaloOrder);
    addChild(haloSprite_);

    regionCircle_ = Platform::Sprite::create("Circle.png");
    regionCircle_->setColor(toColor3B(regionColor_));
    regionCircle_->setOpacity(38);
    regionCircle_->setVisible(false);
    regionCircle_->setGlobalZOrder(kRegionOrder);
    addChild(regionCircle_);

    dotNode_ = Platform::Node::create();
    dotNode_->setGlobalZOrder(kDotNodeOrder);
    addChild(dotNode_);

    headingArrow_ = Platform::Sprite::create("compass_arrow.png");
    headingArrow_->setScale(0.5f);
    headingArrow_->setGlobalZOrder(kHeadingOrder);
    dotNode_->addChild(headingArrow_);

    bearingArrow_ = Platform::Sprite::create("arrow@2x.png");
    // Placed at the middle of headingArrow_ as its child, so it turns with the heading and takes
    // on the 0.5 scale.
    const Platform::Size arrowSize = headingArrow_->getContentSize();
    bearingArrow_->setPosition(Vec2(arrowSize.width * 0.5f, arrowSize.height * 0.5f));
    bearingArrow_->setGlobalZOrder(kBearingArrowOrder);
    bearingArrow_->setVisible(debug);
    headingArrow_->addChild(bearingArrow_);

    rawCompassArrow_ = Platform::Sprite::create("arrow@2x.png");
    rawCompassArrow_->setColor(Platform::Color3B::RED);
    rawCompassArrow_->setScale(0.5f);
    rawCompassArrow_->setVisible(false);
    // Hangs beside headingArrow_, not under it, so only setRealCompassDirection() sets its own
    // rotation.
    dotNode_->addChild(rawCompassArrow_);

    dotSprite_ = Platform::Sprite::create("map_dot@2x.png");
    dotSprite_->setScale(0.5f);
    dotSprite_->setGlobalZOrder(kDotOrder);
    dotNode_->addChild(dotSprite_);

    for (const auto& sprite :
         {haloSprite_, regionCircle_, headingArrow_, rawCompassArrow_, dotSprite_, bearingArrow_}) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    }
}

void CurrentLocationNode::setCompassDirection(float degrees) {
    compassDirection_ = degrees;
    headingArrow_->setRotation(degrees);
    // Read on each call, so a change of debug mode shows with the next heading.
    const bool debug = MapController::getInstance()->isDebug();
    bearingArrow_->setVisible(debug);
    rawCompassArrow_->setVisible(debug);
}

void CurrentLocationNode::setRealCompassDirection(float degrees) { rawCompassArrow_->setRotation(degrees); }

// The countdown starts at 100: the first 100 calls are dropped, call 101 is applied, then the next
// 100 are dropped again.
void CurrentLocationNode::setRegionRadius(float diameter) {
    if (radiusUpdateCountdown_ > 0) {
        --radiusUpdateCountdown_;
        return;
    }
    // Restarted before the value is checked, so a rejected diameter uses up its turn too and the
    // old circle stays.
    radiusUpdateCountdown_ = kRadiusUpdateInterval;
    const float width = regionCircle_->getContentSize().width;
    if (!std::isfinite(diameter) || !(width > 0.0f)) {
        Platform::Log::debug("KestraMapController", "accuracy circle kept: diameter %f, image width %f", diameter,
                             width);
        return;
    }
    regionRadius_ = diameter / 2.0f;
    // The scale is relative to the image: diameter 50 on an image 200 wide gives scale 0.25 and
    // radius 25.
    regionCircle_->setScale(diameter / width);
}

} // namespace Velm::MapView
