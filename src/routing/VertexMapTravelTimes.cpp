// Travel times from one place to every other vertex of the network.
#include <algorithm>
#include <limits>
#include <string>

#include "data/Path.h"
#include "data/ScheduleParser.h"
#include "routing/VertexMap.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"

namespace Velm::Routing {

namespace {

// Used for a vertex the search never reached.
constexpr float kUnreached = std::numeric_limits<float>::max();

} // namespace

std::vector<std::pair<Vertex*, float>> VertexMap::filterVertexByDuration(Vertex* v, float maxDuration) {
    std::vector<std::pair<Vertex*, float>> out;
    if (!v || !vertices.count(v->id)) return out;

    static const std::vector<Data::Path> kNoPaths;
    const std::vector<Data::Path>& venuePaths = builtFromPaths ? *builtFromPaths : kNoPaths;

    // The user's position reaches the network through its partial legs, which
    // replace the walkway it stands on.
    std::vector<Data::Path> legs;
    if (v->id == Vertex::kCurrentLocationId) {
        for (const Edge* e : v->getOutgoingEdges()) {
            double w = e->getWeight();
            legs.emplace_back(Vertex::kCurrentLocationId, 0, v->id, e->getToVertex()->id, true, w, w, 0.0f, false,
                              false, w, w, e->getBlueDotStayTime(), std::string(), std::vector<Data::Schedule>{});
        }
    }
    const bool splitWalkway = legs.size() == 2;
    const int endA = splitWalkway ? legs[0].getEndNodeId() : 0;
    const int endB = splitWalkway ? legs[1].getEndNodeId() : 0;
    auto keep = [&](const Data::Path& p) {
        if (splitWalkway && ((p.getStartNodeId() == endA && p.getEndNodeId() == endB) ||
                             (p.getStartNodeId() == endB && p.getEndNodeId() == endA)))
            return false;
        return !ScheduleParser::isClosedNow(p.getSchedules());
    };
    legs.erase(std::remove_if(legs.begin(), legs.end(), [&](const Data::Path& p) { return !keep(p); }), legs.end());

    // Reversed edges, searched backwards from v: distances along the paths' own
    // directions. The venue's paths are read in place, not copied.
    auto leaveOut = [&](const Data::Path& p) { return !keep(p); };
    Graph graph(venuePaths, leaveOut, legs, true);
    DijkstraShortestPathAlg dijkstra(&graph);
    BaseVertex* origin = graph.get_vertex(v->id);
    dijkstra.determine_shortest_paths(nullptr, origin, false);

    for (const auto& [id, u] : vertices) {
        if (!u || id == v->id) continue;
        BaseVertex* s = graph.find_vertex(id);
        float t = dijkstra.has_distance(s) ? static_cast<float>(dijkstra.get_distance(s)) : kUnreached;
        if (maxDuration == -1.0f || (t < maxDuration && t != 0.0f)) out.emplace_back(u, t);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

} // namespace Velm::Routing
