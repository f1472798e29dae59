/*
 * Classifies a turn from the difference, in degrees, between the headings of its two legs.
 */
#include "routing/TurnDirection.h"

#include <cmath>

#include "routing/GetAngle.h"
#include "util/MeasurementHelper.h"

namespace Velm::Routing {

int turnDirection(Point a, Point b, Point c) {
    const float a1 = GetAngle(a.toVec2(), b.toVec2());
    const float a2 = GetAngle(b.toVec2(), c.toVec2());
    const float d = (a2 - a1) * 57.29578f;
    // The upper bound handles wrap-around: headings of 350 and 5 degrees differ by 345 but lie
    // only 15 apart.
    if (std::fabs(d) <= 20.0f || std::fabs(d) >= 340.0f) return 1;
    float r = Util::MeasurementHelper::roundDegree(d);
    if (r > 180.0f) r -= 180.0f;
    if ((d > 0.0f && d < 200.0f) || d <= -200.0f) return r < 110.0f ? 2 : 4;
    return r < 110.0f ? 3 : 5;
}

} // namespace Velm::Routing
