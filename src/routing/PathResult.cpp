#include "routing/PathResult.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/DataManager.h"
#include "routing/GeoCoordinate.h"
#include "routing/VertexMap.h"

namespace Velm::Routing {

namespace {

// True when the leg a-b cannot measure below min, so measuring it is wasted:
// its box is farther from p than min by more than the float measure can be
// off (the measured foot stays on the leg's box within rounding).
bool fartherThan(const Point& p, const Point& a, const Point& b, double min) {
    const double px = p.x, py = p.y;
    const double gapX = std::max(std::max(double(std::min(a.x, b.x)) - px, px - double(std::max(a.x, b.x))), 0.0);
    const double gapY = std::max(std::max(double(std::min(a.y, b.y)) - py, py - double(std::max(a.y, b.y))), 0.0);
    const double gap2 = gapX * gapX + gapY * gapY;
    // Nearer than min, nothing found yet (min is huge) or not finite: measure.
    if (!(gap2 > min * min)) return false;
    const double scale = std::max(
        std::max(std::max(std::fabs(px), std::fabs(py)), std::max(std::fabs(double(a.x)), std::fabs(double(a.y)))),
        std::max(std::max(std::fabs(double(b.x)), std::fabs(double(b.y))), min));
    const double bound = min + 1e-5 * scale + 1e-30;
    return gap2 > bound * bound;
}

// Point::distance, inlined for the per-leg loop (the same float arithmetic).
float planarLength(const Point& a, const Point& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

bool PathResult::operator==(const PathResult& other) const {
    if (nodes.size() != other.nodes.size()) return false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PathNode& a = nodes[i];
        const PathNode& b = other.nodes[i];
        if (a.previous != b.previous || a.current != b.current || a.next != b.next) return false;
    }
    return true;
}

bool PathResult::isIntersectPathType(int type) const {
    return std::any_of(nodes.begin(), nodes.end(), [type](const PathNode& n) { return n.nextPathType == type; });
}

Point PathResult::nearestPolylineLocationToCoordinate(Point p, int mapId, BaseEdge::PathType, double* distance,
                                                      double* remaining, Vertex** fromOut, Vertex** toOut) const {
    double min = DBL_MAX;
    float sum = 0.0f;
    bool found = false;
    Point best;
    Vertex* bestFrom = nullptr;
    Vertex* bestTo = nullptr;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const PathNode& node = *it;
        Vertex* current = node.current;
        Vertex* next = node.next;
        if (!current || !next || !BaseEdge::isWalkable(node.nextPathType)) continue;
        if (!current->outgoingEdges.firstTo(next) || current->mapId != next->mapId) continue;
        const Point a(current->x, current->y, current->z);
        const Point b(next->x, next->y, next->z);
        if (next->mapId == mapId && !fartherThan(p, a, b, min)) {
            float d = 0.0f;
            const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
            if (static_cast<double>(d) < min) {
                best = q;
                bestFrom = current;
                bestTo = next;
                min = d;
                found = true;
            }
        }
        sum += planarLength(a, b);
    }
    if (fromOut) *fromOut = bestFrom;
    if (toOut) *toOut = bestTo;
    if (!found) return Point(0.0f, 0.0f, 0.0f);
    const float left =
        sum - bestFrom->getPosition().distance(bestTo->getPosition()) + best.distance(bestTo->getPosition());
    if (distance) *distance = min;
    if (remaining) *remaining = left;
    return best;
}

void PathResult::optimizeResult() { optimizeResult(DataManager::getInstance()->vertexMap); }

void PathResult::optimizeResult(VertexMap* network) {
    if (!from || nodes.empty()) return;
    const bool isCurrentLocation = from->id == Vertex::kCurrentLocationId;
    auto resplice = [&] {
        if (!network || !isCurrentLocation) return;
        network->removeCustomVertex(from);
        network->addCustomVertex(from, true);
    };
    resplice();

    // The last node reachable from the start in one leg; everything before it
    // is walked. Trimmed in place: a fix must not copy the whole route.
    // The start's legs, newest first as firstTo finds them; it has a few.
    constexpr std::size_t kFewLegs = 8;
    // Their ends are read once: the walk below compares every route vertex with them.
    const Edge* legs[kFewLegs];
    const Vertex* ends[kFewLegs];
    std::size_t legCount = 0;
    const bool few = from->outgoingEdges.size() <= kFewLegs;
    if (few) {
        for (Edge* e : from->outgoingEdges) {
            legs[legCount] = e;
            ends[legCount++] = e->getToVertex();
        }
    }
    const auto firstLegTo = [&](const Vertex* v) -> const Edge* {
        if (!few) return from->outgoingEdges.firstTo(v);
        for (std::size_t k = 0; k < legCount; ++k)
            if (ends[k] == v) return legs[k];
        return nullptr;
    };
    std::size_t i = nodes.size();
    const Edge* leg = nullptr;
    while (i-- > 0) {
        leg = firstLegTo(nodes[i].current);
        if (leg && nodes[i].current) break;
    }
    if (i == static_cast<std::size_t>(-1)) return;
    if (nodes[i].current == from) {
        nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    nodes[i].previous = from;
    PathNode start(nullptr, from, nodes[i].current);
    start.nextPathType = leg->getPathType();
    // The position's legs stay as spliced above: neither it nor the network
    // moved, so splicing again would make the same legs.
    if (i == 0) {
        nodes.insert(nodes.begin(), start);
        return;
    }
    nodes[i - 1] = start;
    nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(i - 1));
}

} // namespace Velm::Routing
