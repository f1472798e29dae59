#include "routing/PathResult.h"

#include <algorithm>
#include <cfloat>

#include "data/DataManager.h"
#include "routing/GeoCoordinate.h"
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
        float d = 0.0f;
        const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
        if (next->mapId == mapId && static_cast<double>(d) < min) {
            best = q;
            bestFrom = current;
            bestTo = next;
            min = d;
            found = true;
        }
        sum += a.distance(b);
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

    std::vector<PathNode> kept;
    bool trimmed = false;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        PathNode node = *it;
        const Edge* leg = from->outgoingEdges.firstTo(node.current);
        if (!leg || !node.current) {
            kept.push_back(node);
            continue;
        }
        if (node.current == from) {
            kept.push_back(node);
        } else {
            node.previous = from;
            kept.push_back(node);
            PathNode start(nullptr, from, node.current);
            start.nextPathType = leg->getPathType();
            kept.push_back(start);
            // The position's legs stay as spliced above: neither it nor the
            // network moved, so splicing again would make the same legs.
        }
        trimmed = true;
        break;
    }
    if (!trimmed) return;
    std::reverse(kept.begin(), kept.end());
    nodes = std::move(kept);
}

} // namespace Velm::Routing
