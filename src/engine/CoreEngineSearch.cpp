// Route requests: placing the user on the network, handing the search to the
// route planner, and keeping the outcome as the engine's route.
#include <algorithm>
#include <mutex>
#include <limits>
#include <set>

#include "data/DataManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/CoreEngine.h"
#include "engine/RoutePlanner.h"
#include "platform/Log.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {

using Platform::Log;

// Turns route requests between network nodes or POIs into planner searches and stores the outcome
// as the engine's current route. searchPath does the core work: it places the user's vertex on the
// network, runs the planner and rewrites pathResult, allPathResults and the last source and
// destination ids. The POI requests call it once per node or node pair, so finishPoiRequest must
// then replace the state left by the last search with the best route overall. reroute repeats the
// last search from the current position, using the stored ids and destination, which is why those
// outlive a request.
std::vector<CoreEngine::PathResult> CoreEngine::searchAlg(Graph& graph, int fromId, int toId, int maxResults) {
    return planner->search(graph, fromId, toId, maxResults);
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPath(int fromId, int toId, int maxResults, bool ignoreSchedules,
                                                           const std::string& immigrationAreaKey) {
    // Declared before the lock, so it is destroyed after it: locals go in reverse order, and the
    // store mutex is already released when this scope ends.
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    VertexMap* vm = store->vertexMap;
    if (!vm) {
        Log::debug("JNICoreEngine", "route request without a walking network");
        return {};
    }

    // The snapped position is written back to the shared vertex, so a search moves the user's
    // vertex as a side effect. The vertex is taken out before it is added again, and a zero in
    // either coordinate leaves it out.
    Vertex* here = currentLocationVertex.get();
    const Point snapped = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
    here->x = snapped.x;
    here->y = snapped.y;
    vm->removeCustomVertex(here);
    if (here->x != 0.0f && here->y != 0.0f) vm->addCustomVertex(here, true);

    RouteRequest request{fromId, toId, maxResults, ignoreSchedules, immigrationAreaKey};
    std::vector<PathResult> results = planner->plan(request, *here);
    // The key keeps the user to the queues of their own immigration area. A key
    // that leaves no route at all (it names no area the venue's queues use, or
    // that area has no way through) must not take the route away.
    if (results.empty() && !immigrationAreaKey.empty()) {
        Log::debug("JNICoreEngine", "no route within immigration area %s; searching all areas",
                   immigrationAreaKey.c_str());
        request = RouteRequest{fromId, toId, maxResults, ignoreSchedules, std::string()};
        results = planner->plan(request, *here);
    }
    // A failed search keeps the previous pathResult, which reroute relies on, although
    // allPathResults below becomes empty.
    if (!results.empty()) pathResult = results[0];

    lastSourceId = request.fromId;
    lastDestinationId = toId;
    // followRoute moves the route start when the remaining distance is no greater than this value,
    // so the maximum lets the first fix on a new route pass that test whatever the old route had
    // reached.
    bestRemaining = std::numeric_limits<float>::max();
    walkBearingKnown = bendBearingKnown = false;
    wrongWayMemory = GuidanceBuilder::WrongWayMemory();
    allPathResults = results;
    calculateNavigationTimeAndDistance(true);
    return results;
}

// Joins the results of several searchPath calls into one outcome. With nothing found, it clears
// the route and both ids, unlike searchPath, which keeps the old pathResult.
std::vector<CoreEngine::PathResult> CoreEngine::finishPoiRequest(std::vector<PathResult> collected, int maxResults,
                                                                 int fromId, bool fromFirstResult) {
    collected = RoutePlanner::bestFirst(std::move(collected), maxResults);

    bestRemaining = std::numeric_limits<float>::max();
    if (collected.empty()) {
        lastSourceId = -1;
        lastDestinationId = -1;
        pathResult = PathResult();
        allPathResults.clear();
    } else {
        const PathResult& best = collected.front();
        // When several start nodes were tried, the caller has no single start id to pass, so it is
        // read from the winning route; -1 stands for no known node.
        lastSourceId = fromFirstResult ? (best.from ? best.from->getId() : -1) : fromId;
        lastDestinationId = best.to ? best.to->getId() : -1;
        allPathResults = collected;
        pathResult = best;
    }
    return collected;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathByPOI(int fromId, int poiId, int maxResults,
                                                                bool keepAsCurrentRoute) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* poi = store->findPoiById(poiId);
    if (!poi) {
        Log::debug("JNICoreEngine", "route request to unknown POI %d", poiId);
        return {};
    }
    // Copied into the engine because reroute later needs the destination's coordinates to work out
    // its area.
    destination = *poi;
    if (destination.getNodeIds().empty()) return {};

    const std::string poiAreaKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    std::vector<PathResult> collected;
    for (int nodeId : destination.getNodeIds()) {
        const Vertex* here = currentLocationVertex.get();
        // Worked out again for each node, since the searchPath call below moves this vertex.
        const Point p = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
        const std::string hereKey = areaAt(p.x, p.y).getExternalId();
        // The search is confined to an area when both ends share it: keys "A" and "A" pass "A",
        // while "A" and "B" pass an empty key, which sets no area limit.
        const std::string areaKey = hereKey == poiAreaKey ? hereKey : std::string();
        std::vector<PathResult> found = searchPath(fromId, nodeId, maxResults, false, areaKey);
        collected.insert(collected.end(), found.begin(), found.end());
    }

    std::vector<PathResult> results = finishPoiRequest(std::move(collected), maxResults, fromId, false);
    // Each searchPath call set the totals for its own route, so they are taken again now that
    // pathResult holds the best one.
    calculateNavigationTimeAndDistance(true);
    if (keepAsCurrentRoute) {
        updateRouteStepIndictors();
    } else {
        // This drops the current route and ids but leaves allPathResults filled, so
        // setCurrentPathResult can still pick one of the routes by index.
        clearSearchResult();
    }
    return results;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathFromPOIToPOI(int startPoiId, int destinationPoiId,
                                                                       int maxResults) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* start = store->findPoiById(startPoiId);
    // A POI is never its own destination.
    const Data::POI* end = startPoiId == destinationPoiId ? nullptr : store->findPoiById(destinationPoiId);
    if (end) destination = *end;
    if (!start || !end) {
        Log::debug("JNICoreEngine", "route request between unknown POIs %d and %d", startPoiId, destinationPoiId);
        return {};
    }

    const std::string startKey = areaAt(start->getX(), start->getY()).getExternalId();
    const std::string destinationKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    const std::string areaKey = startKey == destinationKey ? startKey : std::string();
    if (start->getNodeIds().empty() || destination.getNodeIds().empty()) return {};

    const std::vector<int> startNodes = start->getNodeIds();
    const std::vector<int> destinationNodes = destination.getNodeIds();
    std::vector<PathResult> collected;
    // Every start node is paired with every destination node: two starts and three destinations
    // make six searches, whose results are ranked together afterwards.
    for (int a : startNodes) {
        for (int b : destinationNodes) {
            std::vector<PathResult> found = searchPath(a, b, maxResults, true, areaKey);
            collected.insert(collected.end(), found.begin(), found.end());
        }
    }

    std::vector<PathResult> results = finishPoiRequest(std::move(collected), maxResults, -1, true);
    updateRouteStepIndictors();
    calculateNavigationTimeAndDistance(true);
    return results;
}

// Searches again from the current position to the last destination. Unless forced, the request
// must first pass the tolerance count and the minimum interval; a forced one needs just a known
// destination.
void CoreEngine::reroute(int beaconType, bool force) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    SpokenLanguageHold language(*this);
    (void)beaconType;
    if (!force) {
        if (!pathResult.from || !pathResult.to) return;
        if (currentLocation.x == 0.0f && currentLocation.y == 0.0f) return;
        // With a tolerance of 3, the calls that find the count at 0, 1, 2 and 3 are absorbed and
        // the fifth goes on. A fix that is back on the route sets the count to zero, so the
        // off-route fixes must be consecutive.
        if (rerouteCount <= static_cast<int>(getConfig().rerouteTolerance)) {
            ++rerouteCount;
            return;
        }
        const int64_t now = wallSeconds();
        // The count is left as it is when the interval has not passed, so the next off-route fix
        // is tested against the clock at once instead of counting up again.
        if (!(static_cast<float>(now - lastRerouteTime) > getConfig().rerouteInterval)) return;
        lastRerouteTime = now;
        if (lastDestinationId == -1) return;
        rerouteCount = 0;
    }
    if (lastDestinationId == -1) return;

    Vertex* here = currentLocationVertex.get();
    if (getConfig().snapToPath || mapMode == MAP_MODE_NAVIGATION) {
        const Point p =
            snapToNetwork(Point(currentLocation.x, currentLocation.y, 0.0f), currentLocation.floor, &distanceToNetwork);
        here->x = p.x;
        here->y = p.y;
    } else {
        here->x = currentLocation.x;
        here->y = currentLocation.y;
    }
    // Must be set before searchPath, which snaps the vertex again on the floor stored in it.
    here->mapId = currentLocation.floor;
    resplice(here);

    const std::string hereKey = areaAt(here->x, here->y).getExternalId();
    const std::string destinationKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    const std::string areaKey = hereKey == destinationKey ? hereKey : std::string();
    // Without a new route the user keeps the old one; telling the host it was
    // re-routed would be a failure reported as success.
    const bool found = !searchPath(lastSourceId, lastDestinationId, 1, false, areaKey).empty();
    if (!found) Log::debug("JNICoreEngine", "re-route: no route from the position to the destination; route kept");

    if (found && !pathResult.nodes.empty()) {
        updateRouteStepIndictors();
        if (Callback* cb = callback) CallbackOutbox::post([cb] { cb->onReroute(); });
    }
}

// Makes one of the routes from the last search current. An index outside the list is ignored and
// the current route stays.
void CoreEngine::setCurrentPathResult(int index) {
    if (index < 0 || index >= static_cast<int>(allPathResults.size())) return;
    pathResult = allPathResults[index];
    calculateNavigationTimeAndDistance(true);
}

void CoreEngine::clearSearchResult() {
    CallbackOutbox::Scope deliverAfterUnlocking;
    // This mutex is not recursive, so a caller must not hold it already. searchPathByPOI arrives
    // here holding the store mutex, which fixes the order as store first, then engine.
    std::lock_guard<std::mutex> lock(engineMutex());
    lastDestinationId = -1;
    lastSourceId = -1;
    nearDestination = false;
    navigationStep = 0;
    pathResult = PathResult();
    overViewMode = false;
    routeStepIndicators.clear();
    if (Callback* cb = callback) CallbackOutbox::post([cb] { cb->onClearSearchResult(); });
}

// Returns mode, counters and timers to their starting values, then lets clearSearchResult drop the
// route and post the host's notification.
void CoreEngine::resetEngine() {
    enableCompass = false;
    rerouteCount = 0;
    overViewMode = false;
    lastSourceId = -1;
    lastDestinationId = -1;
    navigationStep = 0;
    lastRerouteTime = 0;
    bypassTime = 0.0;
    bypassTimerSet = false;
    mapMode = MAP_MODE_INITIAL;
    clearSearchResult();
}

} // namespace Velm::Engine
