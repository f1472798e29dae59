#pragma once
// Runs the route node's arrow phase from 0 to 1 over its duration.
#include "platform/Action.h"

namespace Velm::MapView {

class ArrowAnimator : public Platform::ActionInterval {
public:
    static constexpr float kDuration = 1.0f;

    static std::shared_ptr<ArrowAnimator> create(float duration = kDuration);
    explicit ArrowAnimator(float duration) : ActionInterval(duration) {}

    // The target must be a ResultPathNode.
    void update(float t) override;
};

} // namespace Velm::MapView
