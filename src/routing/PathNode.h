#pragma once
#include "routing/BaseEdge.h"
#include "routing/Edge.h"
#include "routing/Vertex.h"

namespace Velm::Routing {

// One stop of a route: its vertex, its neighbours on the route, and the kinds
// of the legs arriving and leaving.
class PathNode {
public:
    PathNode() = default;
    PathNode(Vertex* previous, Vertex* current, Vertex* next) : previous(previous), current(current), next(next) {}

    // The first edge (newest first) from current to next, or null.
    Edge* getNextEdge() const;

    Vertex* previous = nullptr;
    Vertex* current = nullptr;
    Vertex* next = nullptr;
    // -1 on the first node of a search result.
    int previousPathType = -1;
    // The last node repeats the value of the node before it.
    int nextPathType = -1;
};

} // namespace Velm::Routing
