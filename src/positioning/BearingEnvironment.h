#pragma once
// What the bearing calibration reads from the navigation engine and the views on
// each frame. The engine sits above this layer, so the calibration reaches it
// only through this interface; the engine installs the production one
// (engine/EngineBearingEnvironment).
#include <cstdint>
#include <memory>
#include <vector>

#include "routing/Point.h"

namespace Velm::Positioning {

// One node of the route ahead: its vertex position, the type of the leg that
// leaves it and that leg's length in metres (0 when there is no next edge).
struct RouteAheadNode {
    Routing::Point position;
    int pathType = 1;
    double nextEdgeDistance = 0.0;
};

struct LocationVertexReading {
    float x = 0.0f;
    float y = 0.0f;
    int mapId = -1;
};

class BearingEnvironment {
public:
    virtual ~BearingEnvironment() = default;
    // The engine's compass heading (degrees, venue direction included).
    virtual float compassHeading() = 0;
    virtual int mapMode() = 0;
    virtual int previousBeaconType() = 0;
    // The current route from its first node up to and including the first node
    // whose leg is not a walkway; the whole route when it is all walkways.
    virtual std::vector<RouteAheadNode> routeAhead() = 0;
    virtual LocationVertexReading currentLocationVertex() = 0;
    virtual bool arSceneExists() = 0;
    // Wall-clock seconds.
    virtual int64_t nowSeconds() = 0;
};

} // namespace Velm::Positioning
