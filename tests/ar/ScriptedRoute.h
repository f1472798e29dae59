#pragma once
// A route written out point by point, with the kind and length of each leg,
// for the AR view's decisions without a venue or an engine.
#include <memory>
#include <vector>

#include "routing/Edge.h"
#include "routing/PathResult.h"
#include "routing/Vertex.h"

namespace Velm::Testing {

class ScriptedRoute {
public:
    // A stop at map point (x, y); the leg to the next stop has this kind and length.
    ScriptedRoute& to(float x, float y, int nextType = 1, double nextDistance = 0.0) {
        vertices.push_back(std::make_unique<Routing::Vertex>(static_cast<int>(vertices.size()) + 1, x, y, 0.0f, 1));
        legs.push_back({nextType, nextDistance});
        return *this;
    }
    // The route through the stops; the last repeats the kind of the leg before it.
    const Routing::PathResult& build() {
        route = Routing::PathResult();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            Routing::PathNode node(i ? vertices[i - 1].get() : nullptr, vertices[i].get(),
                                   i + 1 < vertices.size() ? vertices[i + 1].get() : nullptr);
            node.previousPathType = i ? legs[i - 1].type : -1;
            node.nextPathType = i + 1 < vertices.size() ? legs[i].type : (i ? legs[i - 1].type : legs[i].type);
            if (node.next) {
                edges.push_back(std::make_unique<Routing::Edge>(
                    static_cast<int>(edges.size()) + 1, node.current, node.next, 1.0, legs[i].distance, 0, false,
                    Routing::BaseEdge::NORMAL, static_cast<Routing::BaseEdge::PathType>(legs[i].type)));
                node.current->outgoingEdges.insert(edges.back().get());
            }
            route.nodes.push_back(node);
        }
        if (!vertices.empty()) {
            route.from = vertices.front().get();
            route.to = vertices.back().get();
        }
        return route;
    }

private:
    struct Leg {
        int type;
        double distance;
    };
    std::vector<std::unique_ptr<Routing::Vertex>> vertices;
    std::vector<Leg> legs;
    std::vector<std::unique_ptr<Routing::Edge>> edges;
    Routing::PathResult route;
};

} // namespace Velm::Testing
