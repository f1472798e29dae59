// Route requests: preparing the path list, the k-shortest search, and keeping
// the outcome as the engine's route.
#include <algorithm>
#include <mutex>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "data/DataManager.h"
#include "data/ScheduleParser.h"
#include "engine/CoreEngine.h"
#include "platform/Log.h"
#include "routing/Utilities.h"
#include "routing/VertexMap.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/VenueSearchGraph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace Velm::Engine {

using Platform::Log;
using Routing::PathNode;

namespace {

constexpr int kCustomsCheck = 14;
constexpr int kDepartureImmigration = 9;

bool scheduleClosedNow(const std::vector<Data::Schedule>& schedules) {
    bool open = true;
    std::string text;
    ScheduleParser::parseSchedule(schedules, open, text);
    return !open;
}

} // namespace

std::vector<CoreEngine::PathResult> CoreEngine::searchAlg(Graph& graph, int fromId, int toId, int maxResults,
                                                          const double* toTarget, double limit) {
    std::vector<PathResult> results;
    VertexMap* vm = DataManager::getInstance()->vertexMap;
    if (!vm) return results;

    BaseVertex* source = graph.get_vertex(fromId);
    BaseVertex* target = graph.get_vertex(toId);
    // One route is the first search's own: it runs on the request graph
    // itself, without the copy Yen's algorithm keeps for its removals.
    std::optional<YenTopKShortestPathsAlg> yen;
    std::unique_ptr<BasePath> single;
    if (maxResults == 1) {
        DijkstraShortestPathAlg dijkstra(&graph);
        if (toTarget) dijkstra.setPruning(toTarget, limit);
        if (source && target) single.reset(dijkstra.get_shortest_path(source, target));
        if (single && single->length() <= 1) single.reset(); // no route, or source and target are one vertex
    } else if (toTarget) {
        yen.emplace(graph, source, target, toTarget, limit);
    } else {
        yen.emplace(graph, source, target);
    }
    bool singleTaken = false;
    auto hasNext = [&] { return yen ? yen->has_next() : single && !singleTaken; };
    auto takeNext = [&]() -> BasePath* {
        if (yen) return yen->next();
        singleTaken = true;
        return single.get();
    };

    int counter = 1;
    // The count first: asking for a next route prepares its deviations, work
    // wasted once enough routes are out.
    while (counter - 1 < maxResults && hasNext()) {
        BasePath* found = takeNext();
        ++counter;
        if (!found) continue;

        PathResult result;
        bool rejected = false;
        bool passedCustoms = false;
        int lastLegType = -1;
        Vertex* previous = nullptr;
        const int length = found->length();
        for (int i = 0; i < length && !rejected; ++i) {
            Vertex* current = vm->getVertexByID(found->GetVertex(i)->getID());
            Vertex* next = i + 1 < length ? vm->getVertexByID(found->GetVertex(i + 1)->getID()) : nullptr;
            if (!current || (i + 1 < length && !next)) {
                // The search graph and the network disagree (a path names a node
                // the network lacks): such a route cannot be followed.
                Log::debug("JNICoreEngine", "route dropped: vertex %d is not in the network",
                           found->GetVertex(current ? i + 1 : i)->getID());
                rejected = true;
                break;
            }
            PathNode node(previous, current, next);
            node.previousPathType = lastLegType;
            const Routing::Edge* leg = next ? current->outgoingEdges.firstTo(next) : nullptr;
            if (leg) {
                node.nextPathType = leg->getPathType();
                lastLegType = leg->getPathType();
            } else {
                node.nextPathType = result.nodes.empty() ? -1 : result.nodes.back().nextPathType;
            }
            if (node.nextPathType == kCustomsCheck) passedCustoms = true;
            if (node.nextPathType == kDepartureImmigration && passedCustoms) rejected = true;
            result.nodes.push_back(node);
            previous = current;
        }
        if (rejected) continue;
        result.from = vm->getVertexByID(found->GetVertex(0)->getID());
        result.to = vm->getVertexByID(found->GetVertex(length - 1)->getID());
        result.weight = static_cast<float>(found->Weight());
        results.push_back(result);
    }
    return results;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPath(int fromId, int toId, int maxResults, bool ignoreSchedules,
                                                           const std::string& immigrationAreaKey) {
    DataManager* store = DataManager::getInstance();
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    VertexMap* vm = store->vertexMap;
    if (!vm) {
        Log::debug("JNICoreEngine", "route request without a walking network");
        return {};
    }

    Vertex* here = currentLocationVertex.get();
    const Point snapped = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
    here->x = snapped.x;
    here->y = snapped.y;
    vm->removeCustomVertex(here);
    if (here->x != 0.0f && here->y != 0.0f) vm->addCustomVertex(here, true);

    // The position's legs join the venue's paths for this request only.
    std::vector<Data::Path> legs;
    std::vector<int> neighbours;
    for (const Routing::Edge* e : here->outgoingEdges) {
        const double w = e->getWeight();
        const int to = e->getToVertex()->getId();
        legs.emplace_back(Vertex::kCurrentLocationId, 0, here->getId(), to, true, w, w, 0.0f, false, false, w, w,
                          e->getBlueDotStayTime(), std::string(), std::vector<Data::Schedule>());
        neighbours.push_back(to);
    }

    // Paths this request leaves out, tested in turn so that a path one test
    // removes never reaches a later test (nor its log line): the walkway the
    // position splits, paths closed now, and queues of another immigration area.
    const bool splitWalkway = neighbours.size() == 2;
    const int a = splitWalkway ? neighbours[0] : 0;
    const int b = splitWalkway ? neighbours[1] : 0;
    auto leaveOut = [&](const Data::Path& p) {
        if (splitWalkway) {
            const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
            const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
            if (touchesA && touchesB) return true;
        }
        if (!ignoreSchedules && !p.getSchedules().empty() && scheduleClosedNow(p.getSchedules())) return true;
        if (!immigrationAreaKey.empty() && !p.getQueueTimeKey().empty()) {
            const std::string area = Routing::Utilities::getAreaNameByIMMAreaKeyname(p.getQueueTimeKey());
            if (!area.empty() && area != immigrationAreaKey) {
                Log::console("CP_LOG filter pathId = %i, area= %s, queueTimekey - %s", p.getId(), area.c_str(),
                             p.getQueueTimeKey().c_str());
                return true;
            }
        }
        return false;
    };
    // The legs go through the same test, as they did when listed with the
    // venue's paths. Only the walkway test can reach them (they have no hours
    // and no queue key, so this logs nothing), and only when both neighbours
    // are one node (or a neighbour has the position's id).
    legs.erase(std::remove_if(legs.begin(), legs.end(), leaveOut), legs.end());

    if (maxResults == -1) maxResults = store->numSearchPaths;
    if (fromId == -1) fromId = here->getId();

    // The venue's structure is shared; this request adds only its differences.
    VenueSearchGraph::Request differences{leaveOut};
    differences.split = splitWalkway;
    differences.splitA = a;
    differences.splitB = b;
    differences.legs = &legs;
    // A one-route request (what a re-route asks) keeps the destination's tree:
    // the next one to the same destination searches only along it.
    differences.wantTree = maxResults == 1;
    differences.treeTargetId = toId;
    std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
    Graph graph = VenueSearchGraph::shared().requestGraph(store->paths, store->pathsVersion(), differences, &tree);
    const double* toTarget = nullptr;
    double limit = 0.0;
    if (tree) {
        const BaseVertex* source = graph.find_vertex(fromId);
        const double bound = source ? VenueSearchGraph::routeBound(graph, source->index(), *tree)
                                    : std::numeric_limits<double>::infinity();
        if (bound < Graph::DISCONNECT) {
            toTarget = tree->toTarget.data();
            // Slack for rounding: the tree's sums run the other way.
            limit = bound + 1e-9 * std::max(1.0, bound);
        }
    }
    std::vector<PathResult> results = searchAlg(graph, fromId, toId, maxResults, toTarget, limit);
    if (!results.empty()) pathResult = results[0];

    lastSourceId = fromId;
    lastDestinationId = toId;
    bestRemaining = std::numeric_limits<float>::max();
    allPathResults = results;
    calculateNavigationTimeAndDistance(true);
    return results;
}

std::vector<CoreEngine::PathResult> CoreEngine::finishPoiRequest(std::vector<PathResult> collected, int maxResults,
                                                                 int fromId, bool fromFirstResult) {
    std::stable_sort(collected.begin(), collected.end(),
                     [](const PathResult& a, const PathResult& b) { return a.weight < b.weight; });
    if (maxResults >= 0 && collected.size() > static_cast<size_t>(maxResults)) collected.resize(maxResults);

    bestRemaining = std::numeric_limits<float>::max();
    if (collected.empty()) {
        lastSourceId = -1;
        lastDestinationId = -1;
        pathResult = PathResult();
        allPathResults.clear();
    } else {
        const PathResult& best = collected.front();
        lastSourceId = fromFirstResult ? (best.from ? best.from->getId() : -1) : fromId;
        lastDestinationId = best.to ? best.to->getId() : -1;
        allPathResults = collected;
        pathResult = best;
    }
    return collected;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathByPOI(int fromId, int poiId, int maxResults,
                                                                bool keepAsCurrentRoute) {
    DataManager* store = DataManager::getInstance();
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* poi = nullptr;
    for (const Data::POI& p : store->pois) {
        if (p.getId() == poiId) {
            poi = &p;
            break;
        }
    }
    if (!poi) {
        Log::debug("JNICoreEngine", "route request to unknown POI %d", poiId);
        return {};
    }
    destination = *poi;
    if (destination.getNodeIds().empty()) return {};

    const std::string poiAreaKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    std::vector<PathResult> collected;
    for (int nodeId : destination.getNodeIds()) {
        const Vertex* here = currentLocationVertex.get();
        const Point p = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
        const std::string hereKey = areaAt(p.x, p.y).getExternalId();
        const std::string areaKey = hereKey == poiAreaKey ? hereKey : std::string();
        std::vector<PathResult> found = searchPath(fromId, nodeId, maxResults, false, areaKey);
        collected.insert(collected.end(), found.begin(), found.end());
    }

    std::vector<PathResult> results = finishPoiRequest(std::move(collected), maxResults, fromId, false);
    calculateNavigationTimeAndDistance(true);
    if (keepAsCurrentRoute) {
        updateRouteStepIndictors();
    } else {
        clearSearchResult();
    }
    return results;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathFromPOIToPOI(int startPoiId, int destinationPoiId,
                                                                       int maxResults) {
    DataManager* store = DataManager::getInstance();
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* start = nullptr;
    bool destinationFound = false;
    for (const Data::POI& p : store->pois) {
        if (p.getId() == startPoiId) {
            if (!start) start = &p;
        } else if (p.getId() == destinationPoiId && !destinationFound) {
            destination = p;
            destinationFound = true;
        }
        if (start && destinationFound) break;
    }
    if (!start || !destinationFound) {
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

void CoreEngine::reroute(int beaconType, bool force) {
    (void)beaconType;
    if (!force) {
        if (!pathResult.from || !pathResult.to) return;
        if (currentLocation.x == 0.0f && currentLocation.y == 0.0f) return;
        if (rerouteCount <= static_cast<int>(getConfig().rerouteTolerance)) {
            ++rerouteCount;
            return;
        }
        const int64_t now = wallSeconds();
        if (!(static_cast<float>(now - lastRerouteTime) > getConfig().rerouteInterval)) return;
        lastRerouteTime = now;
        if (lastDestinationId == -1) return;
        rerouteCount = 0;
    }
    if (lastDestinationId == -1) return;

    Vertex* here = currentLocationVertex.get();
    if (getConfig().snapToPath || mapMode == MAP_MODE_NAVIGATION) {
        const Point p = snapToNetwork(Point(currentLocation.x, currentLocation.y, 0.0f), currentLocation.floor,
                                      &distanceToNetwork);
        here->x = p.x;
        here->y = p.y;
    } else {
        here->x = currentLocation.x;
        here->y = currentLocation.y;
    }
    here->mapId = currentLocation.floor;
    resplice(here);

    const std::string hereKey = areaAt(here->x, here->y).getExternalId();
    const std::string destinationKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    const std::string areaKey = hereKey == destinationKey ? hereKey : std::string();
    searchPath(lastSourceId, lastDestinationId, 1, false, areaKey);

    if (!pathResult.nodes.empty()) {
        updateRouteStepIndictors();
        if (callback) callback->onReroute();
    }
}

void CoreEngine::setCurrentPathResult(int index) {
    if (index < 0 || index >= static_cast<int>(allPathResults.size())) return;
    pathResult = allPathResults[index];
    calculateNavigationTimeAndDistance(true);
}

void CoreEngine::clearSearchResult() {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    lastDestinationId = -1;
    lastSourceId = -1;
    nearDestination = false;
    navigationStep = 0;
    pathResult = PathResult();
    overViewMode = false;
    routeStepIndicators.clear();
    if (callback) callback->onClearSearchResult();
}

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
