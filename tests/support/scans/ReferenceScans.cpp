/*
 * Finds the walkway nearest to a point by measuring every candidate, with no index involved. Both
 * public functions walk map.vertices and hand each vertex's edges to forEachWalkway, which passes
 * on only walkable edges with both ends on the wanted map. A strict "less than" keeps the earliest
 * of equally near walkways, so the order of the scan is part of the answer.
 */
#include "support/scans/ReferenceScans.h"

#include <cfloat>
#include <cstdint>

#include "routing/GeoCoordinate.h"
#include "routing/WalkwayIndex.h"

namespace Velm::Testing {

using Routing::BaseEdge;
using Routing::Edge;
using Routing::GeoCoordinate;
using Routing::Point;
using Routing::Vertex;
using Routing::VertexMap;
using Routing::WalkwayEntry;
using Routing::WalkwayFilter;

namespace {

// Largest float, as the splice search starts from it.
constexpr double kLargestFloat = 3.4028234663852886e38;

bool onMap(const Vertex* v, int mapId) { return v && v->mapId == mapId; }

// Every walkway u -> w with both ends on mapId, in u's newest-first edge order.
template <typename Visit>
void forEachWalkway(const Vertex* u, int mapId, Visit&& visit) {
    std::uint32_t position = 0;
    for (Edge* e : u->outgoingEdges) {
        // Counted before the filter, so pos is the rank among all outgoing edges: a walkway behind
        // one skipped edge gets 1, not 0.
        const std::uint32_t pos = position++;
        Vertex* w = e->getToVertex();
        if (!BaseEdge::isWalkable(e->getPathType()) || !onMap(w, mapId)) continue;
        visit(WalkwayEntry{e, const_cast<Vertex*>(u), w, u->id, w->id, pos});
    }
}

VertexMap::Nearby nearbyLinear(const VertexMap& map, const Vertex& v) {
    VertexMap::Nearby found;
    // A vertex with id 0 gets an empty result without a scan.
    if (v.id == 0) return found;
    const Point p(v.x, v.y, 0.0f);
    double min = kLargestFloat;
    const WalkwayFilter filter{true, v.id};
    for (const auto& slot : map.vertices) {
        const Vertex* u = slot.second; // named, not a structured binding: lambdas below capture it
        // Leaves out vertices with negative ids and v itself, so no candidate starts at the vertex
        // being spliced in; the filter below judges both ends.
        if (!u || u->id < 0 || u->id == v.id || u->mapId != v.mapId) continue;
        forEachWalkway(u, v.mapId, [&](const WalkwayEntry& e) {
            if (!filter.admits(e.fromId, e.toId)) return;
            float d = 0.0f;
            GeoCoordinate::nearestPointToPointOnLineSegment(p, Point(u->x, u->y, 0.0f), Point(e.to->x, e.to->y, 0.0f),
                                                            &d);
            if (static_cast<double>(d) < min) {
                found = VertexMap::Nearby{e.from, e.to, e.edge};
                min = d;
            }
        });
    }
    return found;
}

} // namespace

// The path type argument is ignored. With no walkway on the map the result is the origin,
// *distance is DBL_MAX and the map's stay time is left alone.
Point nearestPolylineLocationToCoordinateLinear(VertexMap& map, Point p, int mapId, BaseEdge::PathType,
                                                double* distance) {
    Point best(0.0f, 0.0f, 0.0f);
    double min = DBL_MAX;
    for (const auto& slot : map.vertices) {
        const Vertex* u = slot.second; // named, not a structured binding: lambdas below capture it
        if (!onMap(u, mapId)) continue;
        forEachWalkway(u, mapId, [&](const WalkwayEntry& e) {
            float d = 0.0f;
            const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, Point(u->x, u->y, 0.0f),
                                                                            Point(e.to->x, e.to->y, 0.0f), &d);
            if (static_cast<double>(d) < min) {
                best = q;
                min = d;
                // Rewritten at each improvement, so after the scan it belongs to the winning
                // walkway.
                map.lastBlueDotStayTime = e.edge->getBlueDotStayTime();
            }
        });
    }
    if (distance) *distance = min;
    return best;
}

void findNearbyBetweenVertexLinear(const VertexMap& map, Vertex* v, Vertex** from, double* fromRatio, Vertex** to,
                                   double* toRatio, int* reverseEdgeId, int* forwardEdgeId) {
    if (!v) return;
    // Called even when nothing was found; only a null v leaves the outputs untouched here.
    map.writeNearby(*v, nearbyLinear(map, *v), from, fromRatio, to, toRatio, reverseEdgeId, forwardEdgeId);
}

} // namespace Velm::Testing
