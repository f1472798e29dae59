#pragma once
// A small hand-built route for calling the engine's collaborators directly:
// vertices 1..n at the given points, one edge a leg, no venue and no engine.
#include <deque>
#include <memory>
#include <vector>

#include "routing/Edge.h"
#include "routing/PathNode.h"
#include "routing/PathResult.h"
#include "routing/Vertex.h"

namespace Velm::Engine {

class HandRoute {
public:
    struct Stop {
        float x, y;
        int mapId;
    };
    // What a leg's edge carries; every leg takes 1 s over 10 m unless given.
    struct Figures {
        double seconds = 1.0;
        double metres = 10.0;
        bool apiDuration = false;
    };
    // legs[i] is the kind of the leg from stop i to stop i + 1.
    HandRoute(const std::vector<Stop>& stops, const std::vector<Routing::BaseEdge::PathType>& legs,
              const std::vector<Figures>& figures = {}) {
        for (size_t i = 0; i < stops.size(); ++i)
            vertices.emplace_back(static_cast<int>(i + 1), stops[i].x, stops[i].y, 0.0f, stops[i].mapId);
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const Figures f = i < figures.size() ? figures[i] : Figures();
            edges.push_back(std::make_unique<Routing::Edge>(static_cast<int>(100 + i), &vertices[i], &vertices[i + 1],
                                                            f.seconds, f.metres, 0, f.apiDuration,
                                                            Routing::BaseEdge::NORMAL, legs[i]));
            vertices[i].outgoingEdges.insert(edges.back().get());
        }
        for (size_t i = 0; i < stops.size(); ++i) {
            Routing::PathNode node(i ? &vertices[i - 1] : nullptr, &vertices[i],
                                   i + 1 < stops.size() ? &vertices[i + 1] : nullptr);
            node.nextPathType = i + 1 < stops.size() ? legs[i] : legs.back();
            nodes.push_back(node);
        }
    }
    // The vertex of stop i (counted from 0).
    Routing::Vertex* at(size_t i) { return &vertices[i]; }
    Routing::PathResult path() {
        Routing::PathResult result;
        result.nodes = nodes;
        result.from = &vertices.front();
        result.to = &vertices.back();
        return result;
    }

    std::deque<Routing::Vertex> vertices;
    std::vector<std::unique_ptr<Routing::Edge>> edges;
    std::vector<Routing::PathNode> nodes;
};

} // namespace Velm::Engine
