#pragma once
// Routes a person can really choose between. The k shortest routes of a large
// venue mostly differ by a parallel corridor block; these alternatives each
// share at most a set fraction of their length with every better one and take
// at most a set factor of the best one's time, and say what makes them
// different (another checkpoint lane, another transit, another floor).
//
// Found by a penalty search: the best route comes from the engine's own route
// request; then shortest routes are searched on the same search graph with the
// legs of the routes found so far made dearer, each candidate kept only when
// its true time and its overlap pass the limits.
#include <string>
#include <vector>

#include "engine/CoreEngine.h"

namespace Velm::Engine {

struct AlternativeOptions {
    int maxRoutes = 3; // the best route included
    double maxSharedFraction = 0.7; // of a route's length, with every better route
    double maxTimeFactor = 1.3; // of the best route's time
    // Searches made after the best route, at most.
    int maxRounds = 12;
    // Each leg of a route found is made this much dearer for the next searches.
    double penalty = 0.6;
};

struct RouteAlternative {
    CoreEngine::PathResult route;
    // The largest share of this route's length that it has in common with a
    // better one (0 for the best).
    double sharedFraction = 0.0;
    // What differs from the best route, as short phrases ("another security
    // check lane", "lift instead of escalator", "through L6"); empty for the best.
    std::vector<std::string> differences;
};

// From one POI to another, as CoreEngine::searchPathFromPOIToPOI plans it (the
// engine keeps the best as its current route). Empty when there is no route.
std::vector<RouteAlternative> findRouteAlternatives(CoreEngine& engine, int startPoiId, int destinationPoiId,
                                                    const AlternativeOptions& options = AlternativeOptions());

// The share of `route`'s length (metres of its legs) that it has in common
// with `other`: legs between the same two nodes count, in either direction.
double sharedLengthFraction(const CoreEngine::PathResult& route, const CoreEngine::PathResult& other);

} // namespace Velm::Engine
