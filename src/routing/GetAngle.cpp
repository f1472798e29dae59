/*
 * Adds pi when b lies left of a, since atan alone covers only half a turn.
 */
#include "routing/GetAngle.h"

#include <cmath>

namespace Velm::Routing {

float GetAngle(const glm::vec2& a, const glm::vec2& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    double angle = std::atan(dy / dx);
    if (dx < 0.0f) angle += M_PI;
    return static_cast<float>(angle);
}

} // namespace Velm::Routing
