/*
 * Takes the planar straight-line distance in single precision from the x and y differences.
 */
#include "routing/Point.h"

#include <cmath>

namespace Velm::Routing {

float Point::distance(const Point& other) const {
    const float dx = other.x - x;
    const float dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace Velm::Routing
