#include "engine/RoutePlanner.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "data/DataManager.h"
#include "data/ScheduleParser.h"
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
using Routing::PathResult;
using Routing::Vertex;

std::vector<PathResult> RoutePlanner::search(Graph& graph, int fromId, int toId, int maxResults,
                                             const DijkstraShortestPathAlg::Bounds& toTarget, double limit) const {
    std::vector<PathResult> results;
    Routing::VertexMap* vm = store.vertexMap;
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
        // Kept as a k-route start keeps its first search's: only an unconfined
        // search on the whole request graph settles exact weights from here.
        if (single && !toTarget && !graph.anyTransientRemoved()) {
            DijkstraShortestPathAlg::SourceWeights fromSource;
            dijkstra.takeSettled(fromSource, single->Weight());
            VenueSearchGraph::shared().keepSourceWeights(graph, target->index(), std::move(fromSource));
        }
    } else if (toTarget) {
        yen.emplace(graph, source, target, toTarget, limit);
    } else {
        yen.emplace(graph, source, target);
    }
    if (yen) yen->set_wanted_paths(maxResults);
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
        Vertex* next = nullptr;
        const int length = found->length();
        result.nodes.reserve(static_cast<size_t>(std::max(length, 0)));
        for (int i = 0; i < length && !rejected; ++i) {
            // One lookup a vertex: a leg's end starts the next leg.
            Vertex* current = i == 0 ? vm->getVertexByID(found->GetVertex(i)->getID()) : next;
            next = i + 1 < length ? vm->getVertexByID(found->GetVertex(i + 1)->getID()) : nullptr;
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
            if (Routing::BaseEdge::isCustoms(node.nextPathType)) passedCustoms = true;
            if (Routing::BaseEdge::isDepartureImmigration(node.nextPathType) && passedCustoms) rejected = true;
            result.nodes.push_back(node);
            previous = current;
        }
        if (rejected) continue;
        result.from = vm->getVertexByID(found->GetVertex(0)->getID());
        result.to = vm->getVertexByID(found->GetVertex(length - 1)->getID());
        result.weight = static_cast<float>(found->Weight());
        results.push_back(result);
    }
    // A re-route to this destination grows its tree only near the way from here.
    if (yen && target && !yen->get_result_list().empty())
        VenueSearchGraph::shared().keepSourceWeights(graph, target->index(), yen->take_source_weights());
    return results;
}

std::vector<PathResult> RoutePlanner::plan(RouteRequest& request, const Vertex& here) const {
    // The position's legs join the venue's paths for this request only.
    std::vector<Data::Path> legs;
    std::vector<int> neighbours;
    for (const Routing::Edge* e : here.outgoingEdges) {
        const double w = e->getWeight();
        const int to = e->getToVertex()->getId();
        legs.emplace_back(Vertex::kCurrentLocationId, 0, here.getId(), to, true, w, w, 0.0f, false, false, w, w,
                          e->getBlueDotStayTime(), std::string(), std::vector<Data::Schedule>());
        neighbours.push_back(to);
    }

    // Paths this request leaves out, tested in turn so that a path one test
    // removes never reaches a later test (nor its log line): the walkway the
    // position splits, paths closed now, and queues of another immigration area.
    // Only a request that starts at the position takes the partial legs in the
    // walkway's place; one that starts at a node would lose the walkway outright.
    const bool fromPosition = request.fromId == -1 || request.fromId == here.getId();
    const bool splitWalkway = fromPosition && neighbours.size() == 2;
    const int a = splitWalkway ? neighbours[0] : 0;
    const int b = splitWalkway ? neighbours[1] : 0;
    const bool ignoreSchedules = request.ignoreSchedules;
    const std::string& immigrationAreaKey = request.immigrationAreaKey;
    auto leaveOut = [&](const Data::Path& p) {
        if (splitWalkway) {
            const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
            const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
            if (touchesA && touchesB) return true;
        }
        if (!ignoreSchedules && ScheduleParser::isClosedNow(p.getSchedules())) return true;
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

    if (request.maxResults == -1) request.maxResults = store.numSearchPaths;
    if (request.fromId == -1) request.fromId = here.getId();

    // The venue's structure is shared; this request adds only its differences.
    // A one-route request (what a re-route asks) keeps the destination's tree:
    // the next one to the same destination searches only along it.
    VenueSearchGraph::Request differences{leaveOut};
    differences.split = splitWalkway;
    differences.splitA = a;
    differences.splitB = b;
    differences.legs = &legs;
    differences.wantTree = request.maxResults == 1;
    differences.treeTargetId = request.toId;
    differences.treeSourceId = request.fromId;
    std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
    Graph graph = VenueSearchGraph::shared().requestGraph(store.paths, store.pathsVersion(), differences, &tree);
    DijkstraShortestPathAlg::Bounds toTarget;
    double limit = 0.0;
    if (tree) {
        const BaseVertex* source = graph.find_vertex(request.fromId);
        const double bound = source ? VenueSearchGraph::routeBound(graph, source->index(), *tree)
                                    : std::numeric_limits<double>::infinity();
        if (bound < Graph::DISCONNECT) {
            toTarget = tree->bounds();
            // Slack for rounding: the tree's sums run the other way.
            limit = bound + 1e-9 * std::max(1.0, bound);
        }
    }
    return search(graph, request.fromId, request.toId, request.maxResults, toTarget, limit);
}

std::vector<PathResult> RoutePlanner::planKeepingToArea(RouteRequest& request, const Vertex& here) const {
    const RouteRequest asked = request;
    std::vector<PathResult> results = plan(request, here);
    // The key keeps the user to the queues of their own immigration area; one
    // that leaves no route at all must not take the route away.
    if (results.empty() && !asked.immigrationAreaKey.empty()) {
        Log::debug("JNICoreEngine", "no route within immigration area %s; searching all areas",
                   asked.immigrationAreaKey.c_str());
        request = asked;
        request.immigrationAreaKey.clear();
        results = plan(request, here);
    }
    return results;
}

std::vector<PathResult> RoutePlanner::bestFirst(std::vector<PathResult> routes, int maxResults) {
    std::stable_sort(routes.begin(), routes.end(),
                     [](const PathResult& a, const PathResult& b) { return a.weight < b.weight; });
    if (maxResults >= 0 && routes.size() > static_cast<size_t>(maxResults)) routes.resize(maxResults);
    return routes;
}

} // namespace Velm::Engine
