#pragma once
// What the step builder knows about the next transit (a floor change, a ride,
// a checkpoint) and what follows it. Recomputed by every message update; the
// engine carries it as its named look-ahead members.
#include "data/Area.h"
#include "routing/BaseEdge.h"
#include "routing/Point.h"

namespace Velm::Engine {

struct TransitLookAhead {
    Data::Area currentArea;
    Data::Area transitArea;
    int transitMapId = 0;
    Routing::Point transitStartPoint;
    Routing::BaseEdge::PathType transitType = Routing::BaseEdge::WALKWAY;
    int turnAfterTransit = 0;
    Routing::BaseEdge::PathType typeAfterTransit = Routing::BaseEdge::WALKWAY;
    Routing::Point transitExitPoint;
    int followingTransitMapId = 0;
    Data::Area followingTransitArea;
    bool isTransiting = false;
    // Floor the next transit boards on (0 when the route has none).
    int transitStartMapId = 0;
};

} // namespace Velm::Engine
