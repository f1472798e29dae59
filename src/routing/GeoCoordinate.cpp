/*
 * Projects a point onto a segment and clamps the result to its ends.
 */
#include "routing/GeoCoordinate.h"

namespace Velm::Routing {

Point GeoCoordinate::nearestPointToPointOnLineSegment(const Point& p, const Point& a, const Point& b, float* distance) {
    if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) {
        if (distance) *distance = 0.0f;
        return p;
    }
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float apx = p.x - a.x;
    const float apy = p.y - a.y;
    // For a (0,0), b (10,0), p (3,4), t is 30/100 = 0.3, giving (3,0) at distance 4.
    const float t = (abx * apx + aby * apy) / (abx * abx + aby * aby);

    Point result;
    // A zero-length segment makes t NaN, so it is tested separately.
    if (t < 0.0f || (a.x == b.x && a.y == b.y)) {
        result = Point(a.x, a.y, 0.0f);
    } else if (t > 1.0f) {
        result = Point(b.x, b.y, 0.0f);
    } else {
        result = Point(a.x + t * abx, a.y + t * aby, 0.0f);
    }
    if (distance) *distance = p.distance(result);
    return result;
}

} // namespace Velm::Routing
