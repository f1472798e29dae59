/*
 * Finds the point on a route's legs nearest to a position by keeping a running best. Walking the
 * nodes and offering a single leg share the same steps: a cheap box test against the best distance
 * so far, the exact segment measurement, then recording the winner. A nearer hit lowers that
 * distance, so the box test can skip more of the legs that follow.
 */
#include "routing/NearestLeg.h"

#include <algorithm>
#include <cmath>

#include "routing/BaseEdge.h"
#include "routing/GeoCoordinate.h"
#include "routing/Vertex.h"

namespace Velm::Routing {

namespace {

bool legFartherThan(const Point& p, const Point& a, const Point& b, double min) {
    return NearestLeg::boxFartherThan(p, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                      std::max(a.y, b.y), min);
}

} // namespace

bool NearestLeg::boxFartherThan(const Point& p, double minX, double minY, double maxX, double maxY, double min) {
    const double px = p.x, py = p.y;
    const double gapX = std::max(std::max(minX - px, px - maxX), 0.0);
    const double gapY = std::max(std::max(minY - py, py - maxY), 0.0);
    const double gap2 = gapX * gapX + gapY * gapY;
    // Nearer than min, nothing found yet (min is huge) or not finite: measure.
    if (!(gap2 > min * min)) return false;
    const double scale =
        std::max(std::max(std::max(std::fabs(px), std::fabs(py)), std::max(std::fabs(minX), std::fabs(minY))),
                 std::max(std::max(std::fabs(maxX), std::fabs(maxY)), min));
    // The slack grows with the coordinates because the measured distance is a float. With
    // coordinates up to 1000 and min 5 the bound is about 5.01, so a box 5.005 away is still
    // measured.
    const double bound = min + 1e-5 * scale + 1e-30;
    return gap2 > bound * bound;
}

void NearestLeg::take(const Point& q, float d, Vertex* current, Vertex* next) {
    best = q;
    bestFrom = current;
    bestTo = next;
    min = d;
    found = true;
}

void NearestLeg::walkBack(const std::vector<PathNode>& nodes, std::size_t end) {
    for (std::size_t i = end; i-- > 0;) {
        const PathNode& node = nodes[i];
        Vertex* current = node.current;
        Vertex* next = node.next;
        if (!current || !next || !BaseEdge::isWalkable(node.nextPathType)) continue;
        if (!current->outgoingEdges.firstTo(next) || current->mapId != next->mapId) continue;
        const Point a(current->x, current->y, current->z);
        const Point b(next->x, next->y, next->z);
        // A leg on another map is not measured, yet its length still goes into sum below.
        if (next->mapId == mapId && !legFartherThan(p, a, b, min)) {
            float d = 0.0f;
            const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
            // Strict, so of equally near legs the one closest to the route's end stays.
            if (static_cast<double>(d) < min) take(q, d, current, next);
        }
        sum += planarLength(a, b);
    }
}

void NearestLeg::offerLater(const Point& a, const Point& b, int legMapId, Vertex* current, Vertex* next) {
    if (legMapId != mapId || legFartherThan(p, a, b, min)) return;
    float d = 0.0f;
    const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
    // Accepts equality, so an offered leg replaces an equally near one; the box test lets ties
    // through.
    if (static_cast<double>(d) <= min) take(q, d, current, next);
}

Point NearestLeg::result(double* distance, double* remaining, Vertex** fromOut, Vertex** toOut) const {
    if (fromOut) *fromOut = bestFrom;
    if (toOut) *toOut = bestTo;
    // With no leg taken, both vertices come back null and distance and remaining keep the caller's
    // values.
    if (!found) return Point(0.0f, 0.0f, 0.0f);
    const float left =
        sum - bestFrom->getPosition().distance(bestTo->getPosition()) + best.distance(bestTo->getPosition());
    if (distance) *distance = min;
    if (remaining) *remaining = left;
    return best;
}

} // namespace Velm::Routing
