/*
 * Animates a gesture node's coordinate: at the start it plans a start and a delta from where the
 * node is then, and each update sets start plus delta times progress.
 */
#include "mapview/GestureAnimator.h"

#include <cmath>

#include "mapview/GestureNode.h"

namespace Velm::MapView {

std::shared_ptr<GestureAnimator> GestureAnimator::create(float duration, const MapCoord& target) {
    return std::make_shared<GestureAnimator>(duration, target);
}

void GestureAnimator::plan(const MapCoord& from, const MapCoord& to, MapCoord* start, MapCoord* delta) {
    *start = from;
    *delta = to - from;
    start->rotation = std::fmod(from.rotation, 360.0f);
    float d = to.rotation - start->rotation;
    // From 350 to 10 degrees d is -340; adding 360 turns the camera 20 degrees onward.
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    delta->rotation = d;
}

void GestureAnimator::startWithTarget(Platform::Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* node = dynamic_cast<GestureNode*>(target)) plan(node->getCoord(), target_, &start_, &delta_);
}

void GestureAnimator::update(float t) {
    // stopRunning must be false, or the step would stop this very animation.
    if (auto* node = dynamic_cast<GestureNode*>(getTarget())) node->setCoord(start_ + delta_ * t, false, false);
}

} // namespace Velm::MapView
