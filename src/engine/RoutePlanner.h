#pragma once
// Plans routes over the store's walking network: takes a request's search
// graph (the venue's shared search structure less the paths the request
// leaves out, plus the legs from the user's position), runs the k-shortest
// search and maps each found path onto the network as a PathResult. What is
// kept between requests (the structure, the last destination's tree) lives in
// the routing layer's VenueSearchGraph and follows the store's paths version.
#include <string>
#include <vector>

#include "engine/RouteRequest.h"
#include "routing/PathResult.h"
#include "routing/Vertex.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"

class Graph;

namespace Velm {
class DataManager;
}

namespace Velm::Engine {

class RoutePlanner {
public:
    explicit RoutePlanner(DataManager& store) : store(store) {}

    // k shortest routes over graph from fromId to toId, mapped onto the network.
    // Routes that name a vertex the network lacks, or that pass customs and then
    // departure immigration, are dropped. toTarget and limit, when given, are
    // what is known of the target (see YenTopKShortestPathsAlg); the results
    // are the same without them.
    std::vector<Routing::PathResult> search(Graph& graph, int fromId, int toId, int maxResults,
                                            const DijkstraShortestPathAlg::Bounds& toTarget = {},
                                            double limit = 0.0) const;

    // The request from `here` (already spliced into the network). The caller
    // holds the store's lock. Resolves fromId -1 and maxResults -1 in request.
    std::vector<Routing::PathResult> plan(RouteRequest& request, const Routing::Vertex& here) const;

    // plan(), and when a request kept to an immigration area finds nothing
    // (its key names no area the venue's queues use, or that area has no way
    // through), the same request across all areas.
    std::vector<Routing::PathResult> planKeepingToArea(RouteRequest& request, const Routing::Vertex& here) const;

    // The immigration area key of a request between two places: the external
    // id of their areas when both lie in the same one, else empty.
    static std::string sharedAreaKey(const std::string& startAreaKey, const std::string& endAreaKey) {
        return startAreaKey == endAreaKey ? startAreaKey : std::string();
    }

    // Routes collected from several searches, lightest first (equal weights
    // keep their order), at most maxResults of them (all when negative).
    static std::vector<Routing::PathResult> bestFirst(std::vector<Routing::PathResult> routes, int maxResults);

private:
    DataManager& store;
};

} // namespace Velm::Engine
