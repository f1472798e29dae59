#pragma once
// A route as a person reads it: the parts of the trip (walk, a checkpoint, a
// ride) with their time and length, the checkpoints and transits on the way,
// and how much of it lies on each floor. What `velm route` prints, for apps.
#include <vector>

#include "engine/CoreEngine.h"

namespace Velm::Engine {

struct RouteStep {
    // The leg type; every walkway kind reads as 1.
    int kind = 1;
    double seconds = 0.0;
    double metres = 0.0;
    int startMapId = 0;
    int endMapId = 0;
    bool changesFloor() const { return startMapId != endMapId; }
};

struct FloorStretch {
    int mapId = 0;
    double seconds = 0.0;
    double metres = 0.0;
};

struct RouteSummary {
    double seconds = 0.0; // the route's weight
    double metres = 0.0;
    std::vector<int> nodes; // vertex ids in order
    std::vector<int> types; // one per leg
    // Consecutive legs of one kind.
    std::vector<RouteStep> steps;
    // The steps that are checkpoints (security, immigration, customs) and rides.
    std::vector<RouteStep> checkpoints;
    std::vector<RouteStep> transits;
    // Each floor the route passes, in order of first use; a ride counts on the
    // floor it boards.
    std::vector<FloorStretch> floors;
};

RouteSummary summariseRoute(const CoreEngine::PathResult& route);

// The length and time of the legs from the route start on, as navigation
// shows them; apiSeconds is the last leg whose time a queue feed gives.
// The same figures whether summed over the nodes or read from kept legs.
using RouteTotals = Routing::RouteLegs::Totals;

RouteTotals totalRoute(const std::vector<Routing::PathNode>& nodes);

} // namespace Velm::Engine
