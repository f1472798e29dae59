#pragma once
#include "routing/Point.h"

namespace Velm::Routing {

class GeoCoordinate {
public:
    // Nearest point to p on the segment a-b. A p that sits exactly on an end
    // point comes back as itself (keeping its z); otherwise the result has z 0.
    // The planar distance from p to the result goes to *distance when given.
    static Point nearestPointToPointOnLineSegment(const Point& p, const Point& a, const Point& b,
                                                  float* distance = nullptr);
};

} // namespace Velm::Routing
