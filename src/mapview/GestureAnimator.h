#pragma once
// Moves a gesture node's camera from where it is to a target coordinate,
// linearly, turning the short way round.
#include <memory>

#include "mapview/MapCoord.h"
#include "platform/Action.h"

namespace Velm::MapView {

class GestureAnimator : public Platform::ActionInterval {
public:
    static std::shared_ptr<GestureAnimator> create(float duration, const MapCoord& target);
    GestureAnimator(float duration, const MapCoord& target) : ActionInterval(duration), target_(target) {}

    void startWithTarget(Platform::Node* target) override;
    void update(float t) override;

    const MapCoord& getTargetCoord() const { return target_; }
    const MapCoord& getStartCoord() const { return start_; }
    const MapCoord& getDelta() const { return delta_; }

    // The start and delta for an animation from `from` to `to` (pure; rotation the short way).
    static void plan(const MapCoord& from, const MapCoord& to, MapCoord* start, MapCoord* delta);

private:
    MapCoord target_;
    MapCoord start_;
    MapCoord delta_;
};

} // namespace Velm::MapView
