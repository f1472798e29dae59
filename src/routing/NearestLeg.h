#pragma once
// The nearest walkable leg of a route to a point, as PathResult finds it: the
// legs from the route's end back to its start, the first of equals winning,
// with the walkway lengths summed on the way for what is left past the point.
// Kept legs (RouteLegs) continue the same walk from their own sums.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "routing/PathNode.h"
#include "routing/Point.h"

namespace Velm::Routing {

class NearestLeg {
public:
    NearestLeg(const Point& p, int mapId, float sum = 0.0f) : p(p), mapId(mapId), sum(sum) {}

    // Walks nodes[0, end) from the last back to the first.
    void walkBack(const std::vector<PathNode>& nodes, std::size_t end);
    // A leg a-b of map legMapId from current to next, met after every leg it
    // ties with should lose to: it wins ties.
    void offerLater(const Point& a, const Point& b, int legMapId, Vertex* current, Vertex* next);

    // The answer as PathResult::nearestPolylineLocationToCoordinate gives it.
    Point result(double* distance, double* remaining, Vertex** from, Vertex** to) const;

    // True when nothing in the box can measure below min: the measured foot
    // stays on a leg's box within rounding, so a box farther than min by more
    // than that holds no leg at min or nearer.
    static bool boxFartherThan(const Point& p, double minX, double minY, double maxX, double maxY, double min);
    double nearestSoFar() const { return min; }
    // Point::distance, inlined for the per-leg loops (the same float arithmetic).
    static float planarLength(const Point& a, const Point& b) {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        return std::sqrt(dx * dx + dy * dy);
    }

private:
    void take(const Point& q, float d, Vertex* current, Vertex* next);

    Point p;
    int mapId;
    float sum;
    double min = DBL_MAX;
    bool found = false;
    Point best;
    Vertex* bestFrom = nullptr;
    Vertex* bestTo = nullptr;
};

} // namespace Velm::Routing
