/*
 * Answers the bearing calibration's questions from the CoreEngine instance, looked up afresh on
 * each engine read, so this class keeps no state of its own. Where there is no engine, those reads
 * fall back to zero, an empty route or a default reading. install() wires both directions: a
 * factory that gives the calculator this environment, and a handler that carries the calibration
 * result back to the engine.
 */
#include "engine/EngineBearingEnvironment.h"

#include <ctime>

#include "engine/CoreEngine.h"
#include "engine/MapViewSeam.h"
#include "positioning/BearingCalculator.h"
#include "positioning/MontionManager.h"
#include "routing/BaseEdge.h"
#include "routing/PathResult.h"

namespace Velm::Engine {

using Positioning::LocationVertexReading;
using Positioning::RouteAheadNode;

float EngineBearingEnvironment::compassHeading() {
    auto* engine = CoreEngine::getInstance();
    return engine ? engine->getCompassData() : 0.0f;
}

int EngineBearingEnvironment::mapMode() {
    auto* engine = CoreEngine::getInstance();
    return engine ? static_cast<int>(engine->getMapMode()) : 0;
}

int EngineBearingEnvironment::previousBeaconType() {
    auto* engine = CoreEngine::getInstance();
    return engine ? engine->getPreviousBeaconType() : 0;
}

std::vector<RouteAheadNode> EngineBearingEnvironment::routeAhead() {
    std::vector<RouteAheadNode> ahead;
    auto* engine = CoreEngine::getInstance();
    if (engine == nullptr) {
        return ahead;
    }
    const Routing::PathResult route = engine->getPathResult();
    for (const auto& node : route.nodes) {
        // A node without a vertex ends the list, so the entries stay one unbroken stretch from the
        // route's start.
        if (node.current == nullptr) {
            break;
        }
        RouteAheadNode n;
        n.position = node.current->getPosition();
        n.pathType = static_cast<int>(node.nextPathType);
        if (const auto* edge = node.getNextEdge()) {
            n.nextEdgeDistance = edge->getDistance();
        }
        // Pushed before the walkable test, so the transit itself is the last entry: walkway, lift,
        // walkway gives two nodes.
        ahead.push_back(n);
        // The calibration looks no further than the first transit.
        if (!Routing::BaseEdge::isWalkable(n.pathType)) {
            break;
        }
    }
    return ahead;
}

LocationVertexReading EngineBearingEnvironment::currentLocationVertex() {
    LocationVertexReading reading;
    auto* engine = CoreEngine::getInstance();
    if (engine == nullptr) {
        return reading;
    }
    // Without a vertex the reading keeps its defaults, the same answer as without an engine.
    if (const auto* v = engine->getCurrentLocationVertex()) {
        reading.x = v->getX();
        reading.y = v->getY();
        reading.mapId = v->getMapId();
    }
    return reading;
}

bool EngineBearingEnvironment::arSceneExists() { return mapViewIsRunningSceneAR(); }

int64_t EngineBearingEnvironment::nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void EngineBearingEnvironment::install() {
    Positioning::BearingCalculator::setProcessEnvironmentFactory(
        [] { return std::make_shared<EngineBearingEnvironment>(); });
    if (auto* motion = Positioning::MontionManager::getInstance()) {
        // The handler looks the engine up when it runs instead of capturing a pointer now, so no
        // engine at that moment means the result is dropped.
        motion->setCalibrationFinishedHandler([](bool finished) {
            if (auto* engine = CoreEngine::getInstance()) engine->setCalibrationFinished(finished);
        });
    }
}

} // namespace Velm::Engine
