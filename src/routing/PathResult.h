#pragma once
#include <vector>

#include "routing/PathNode.h"
#include "routing/Point.h"

namespace Velm::Routing {

class VertexMap;

// One route: nodes from start to end, the search's total travel time in
// seconds, and the request's two ends. An empty result means "no route".
class PathResult {
public:
    PathResult() = default;

    // Same length and, node by node, the same previous, current and next vertices.
    bool operator==(const PathResult& other) const;
    bool operator!=(const PathResult& other) const { return !(*this == other); }

    // True when some leg of the route is of this kind.
    bool isIntersectPathType(int type) const;

    // Nearest point to p on the route's walkways whose far end lies on mapId.
    // *remaining gets the walkway length still ahead of that point (counting
    // from the route's start when the nearest leg is not the first). With no
    // such walkway the result is (0, 0, 0) and distance/remaining are untouched.
    Point nearestPolylineLocationToCoordinate(Point p, int mapId, BaseEdge::PathType type, double* distance = nullptr,
                                              double* remaining = nullptr, Vertex** from = nullptr,
                                              Vertex** to = nullptr) const;

    // Trims the route to start at its from vertex (the user's spliced position)
    // and continue at the furthest route vertex reachable from it in one leg.
    // Uses the process store's network (the host's call; the engine passes its own).
    void optimizeResult();
    // The same on a given network.
    void optimizeResult(VertexMap* network);

    bool empty() const { return nodes.empty(); }

    std::vector<PathNode> nodes;
    float weight = 0.0f;
    Vertex* from = nullptr;
    Vertex* to = nullptr;
};

} // namespace Velm::Routing
