#include "routing/PathResult.h"

#include <algorithm>

#include "data/DataManager.h"
#include "routing/NearestLeg.h"
#include "routing/VertexMap.h"

namespace Velm::Routing {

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
    NearestLeg walk(p, mapId);
    walk.walkBack(nodes, nodes.size());
    return walk.result(distance, remaining, fromOut, toOut);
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
