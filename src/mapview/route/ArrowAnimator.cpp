/*
 * Passes the action's progress on to the route node as its arrow phase.
 */
#include "mapview/route/ArrowAnimator.h"

#include "mapview/route/ResultPathNode.h"

namespace Velm::MapView {

std::shared_ptr<ArrowAnimator> ArrowAnimator::create(float duration) {
    return std::make_shared<ArrowAnimator>(duration);
}

void ArrowAnimator::update(float t) {
    // A target of another type is left alone.
    if (auto* node = dynamic_cast<ResultPathNode*>(getTarget())) node->setArrowPhase(t);
}

} // namespace Velm::MapView
