#pragma once
// Plans routes over the store's walking network: builds a request's search
// graph (the venue's paths less those the request leaves out, plus the legs
// from the user's position), runs the k-shortest search and maps each found
// path onto the network as a PathResult. It keeps no state between requests.
#include <vector>

#include "engine/RouteRequest.h"
#include "routing/PathResult.h"
#include "routing/Vertex.h"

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
    // departure immigration, are dropped.
    std::vector<Routing::PathResult> search(Graph& graph, int fromId, int toId, int maxResults) const;

    // The request from `here` (already spliced into the network). The caller
    // holds the store's lock. Resolves fromId -1 and maxResults -1 in request.
    std::vector<Routing::PathResult> plan(RouteRequest& request, const Routing::Vertex& here) const;

private:
    DataManager& store;
};

} // namespace Velm::Engine
