/*
 * Condenses a planned route into totals, merged steps and per-floor shares in one pass over its
 * nodes, then picks the checkpoints and transits out of the finished steps. A separate, lighter
 * sum works on bare nodes and looks up each edge itself.
 */
#include "engine/RouteSummary.h"

#include "routing/BaseEdge.h"
#include "routing/Edge.h"

namespace Velm::Engine {

RouteSummary summariseRoute(const CoreEngine::PathResult& route) {
    RouteSummary s;
    // Taken from the route, not summed from the legs, so the steps need not add up to it exactly.
    s.seconds = route.weight;
    for (const Routing::PathNode& node : route.nodes) {
        if (!node.current) continue;
        s.nodes.push_back(node.current->getId());
        if (!node.next) continue;
        s.types.push_back(node.nextPathType);
        const Routing::Edge* edge = node.getNextEdge();
        const double seconds = edge ? edge->getWeight() : 0.0;
        const double metres = edge ? edge->getDistance() : 0.0;
        s.metres += metres;
        // Walkable types share kind 1, so neighbouring corridor legs merge: walk, walk, 6, 6 gives
        // two steps.
        const int kind = Routing::BaseEdge::isWalkable(node.nextPathType) ? 1 : node.nextPathType;
        if (s.steps.empty() || s.steps.back().kind != kind) {
            RouteStep step;
            step.kind = kind;
            step.startMapId = node.current->getMapId();
            s.steps.push_back(step);
        }
        RouteStep& step = s.steps.back();
        step.seconds += seconds;
        step.metres += metres;
        // Overwritten by each leg, so it ends as the floor where the step's last leg arrives.
        step.endMapId = node.next->getMapId();

        // A leg between floors counts towards the floor it leaves, and a floor visited again adds
        // to its existing stretch.
        const int floor = node.current->getMapId();
        FloorStretch* stretch = nullptr;
        for (FloorStretch& f : s.floors)
            if (f.mapId == floor) stretch = &f;
        if (!stretch) {
            s.floors.push_back(FloorStretch{floor, 0.0, 0.0});
            stretch = &s.floors.back();
        }
        stretch->seconds += seconds;
        stretch->metres += metres;
    }
    // Runs after the pass because it copies steps, which must have their full sums by then.
    for (const RouteStep& step : s.steps) {
        if (Routing::BaseEdge::isCheckpoint(step.kind)) {
            s.checkpoints.push_back(step);
        } else if (step.kind != 1) {
            s.transits.push_back(step);
        }
    }
    return s;
}

RouteTotals totalRoute(const std::vector<Routing::PathNode>& nodes) {
    RouteTotals totals;
    for (const Routing::PathNode& node : nodes) {
        if (!node.next || !node.current) continue;
        const Routing::Edge* e = node.current->outgoingEdges.firstTo(node.next);
        if (!e) continue;
        totals.metres = static_cast<float>(static_cast<double>(totals.metres) + e->getDistance());
        totals.seconds = static_cast<float>(static_cast<double>(totals.seconds) + e->getWeight());
        if (e->isApiDuration()) {
            totals.apiTime = true;
            // Holds the time of the last such leg, not a sum.
            totals.apiSeconds = e->getWeight();
        }
    }
    return totals;
}

} // namespace Velm::Engine
