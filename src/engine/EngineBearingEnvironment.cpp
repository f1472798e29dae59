#include "positioning/EngineLink.h"

#include <ctime>

#include "engine/CoreEngine.h"
#include "engine/MapViewSeam.h"
#include "routing/PathResult.h"

namespace Velm::Positioning::EngineLink {
namespace {

bool isWalkingType(int type) { return type == 1 || type == 8 || type == 12; }

class EngineBearingEnvironment : public BearingEnvironment {
public:
    float compassHeading() override {
        auto* engine = Engine::CoreEngine::getInstance();
        return engine ? engine->getCompassData() : 0.0f;
    }
    int mapMode() override {
        auto* engine = Engine::CoreEngine::getInstance();
        return engine ? static_cast<int>(engine->getMapMode()) : 0;
    }
    int previousBeaconType() override {
        auto* engine = Engine::CoreEngine::getInstance();
        return engine ? engine->getPreviousBeaconType() : 0;
    }
    std::vector<RouteAheadNode> routeAhead() override {
        std::vector<RouteAheadNode> ahead;
        auto* engine = Engine::CoreEngine::getInstance();
        if (engine == nullptr) {
            return ahead;
        }
        const Routing::PathResult route = engine->getPathResult();
        for (const auto& node : route.nodes) {
            if (node.current == nullptr) {
                break;
            }
            RouteAheadNode n;
            n.position = node.current->getPosition();
            n.pathType = static_cast<int>(node.nextPathType);
            if (const auto* edge = node.getNextEdge()) {
                n.nextEdgeDistance = edge->getDistance();
            }
            ahead.push_back(n);
            // The calibration looks no further than the first transit.
            if (!isWalkingType(n.pathType)) {
                break;
            }
        }
        return ahead;
    }
    LocationVertexReading currentLocationVertex() override {
        LocationVertexReading reading;
        auto* engine = Engine::CoreEngine::getInstance();
        if (engine == nullptr) {
            return reading;
        }
        if (const auto* v = engine->getCurrentLocationVertex()) {
            reading.x = v->getX();
            reading.y = v->getY();
            reading.mapId = v->getMapId();
        }
        return reading;
    }
    bool arSceneExists() override { return Engine::mapViewIsRunningSceneAR(); }
    int64_t nowSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
};

} // namespace

int direction(const Routing::Point& a, const Routing::Point& b, const Routing::Point& c) {
    return Engine::CoreEngine::getDirection(a, b, c);
}

void setCalibrationFinished(bool finished) {
    if (auto* engine = Engine::CoreEngine::getInstance()) {
        engine->setCalibrationFinished(finished);
    }
}

std::shared_ptr<BearingEnvironment> makeEngineBearingEnvironment() {
    return std::make_shared<EngineBearingEnvironment>();
}

} // namespace Velm::Positioning::EngineLink
