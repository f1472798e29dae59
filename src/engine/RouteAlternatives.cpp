/*
 * Collects distinct routes between two POIs by searching one arc list again and again while the
 * weights along each found route grow. The engine's own best route goes in first and stays at the
 * front. Each later candidate is timed on a snapshot of the unpenalised weights, measured for
 * overlap against the routes already kept, and described by how it differs from the best. The
 * store's mutex is held throughout, and penalties carry over from round to round, so the order of
 * snapshot, penalty and tests matters.
 */
#include "engine/RouteAlternatives.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <glm/vec2.hpp>

#include "data/DataManager.h"
#include "engine/RoutePlanner.h"
#include "routing/BaseEdge.h"
#include "routing/Utilities.h"
#include "routing/VertexMap.h"
#include "routing/ksp/Graph.h"

namespace Velm::Engine {

using Routing::BaseEdge;
using Routing::PathNode;
using PathResult = CoreEngine::PathResult;

namespace {

bool isCheckpoint(int t) { return t == 9 || t == 13 || t == 14 || t == 15; }
bool isRide(int t) { return t >= 2 && t <= 7; }
bool isTransit(int t) { return isRide(t) || t == BaseEdge::PEOPLE_MOVER || t == BaseEdge::SHUTTLE_BUS; }

const char* checkpointName(int t) {
    switch (t) {
    case 9:
        return "departure immigration";
    case 13:
        return "security check";
    case 14:
        return "customs";
    default:
        return "arrival immigration";
    }
}
// A transit by what a person takes, whatever its direction.
const char* transitName(int t) {
    switch (t) {
    case 2:
    case 3:
        return "escalator";
    case 4:
    case 5:
        return "stairs";
    case 6:
    case 7:
        return "lift";
    case BaseEdge::PEOPLE_MOVER:
        return "people mover";
    default:
        return "shuttle bus";
    }
}

// Puts the smaller id first so both walking directions share a key: 7 to 3 and 3 to 7 both give
// (3, 7). Callers must have checked that current and next are set.
std::pair<int, int> legKey(const PathNode& node) {
    const int a = node.current->getId();
    const int b = node.next->getId();
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// A node without an edge to its successor counts as 0 metres, so it moves neither the total nor
// the shared length.
double legMetres(const PathNode& node) {
    const Routing::Edge* e = node.getNextEdge();
    return e ? e->getDistance() : 0.0;
}

std::string mapName(const DataManager& store, int mapId) {
    for (const Data::Map& m : store.maps)
        if (m.getId() == mapId) return m.getName();
    return "floor " + std::to_string(mapId);
}

struct Traits {
    std::map<int, std::set<int>> checkpointStarts; // checkpoint type -> start nodes
    std::vector<int> transits; // in route order, by kind
    std::set<int> floors;
};

Traits traitsOf(const PathResult& route) {
    Traits t;
    // -1 means the previous leg was no transit. Legs of type 2, 2, a walk, then 2 therefore give
    // two transits: the first pair merges, and the walk separates the third.
    int lastTransit = -1;
    for (const PathNode& node : route.nodes) {
        if (!node.current) continue;
        t.floors.insert(node.current->getMapId());
        if (!node.next) continue;
        const int type = node.nextPathType;
        if (isCheckpoint(type)) t.checkpointStarts[type].insert(node.current->getId());
        // A ride over several legs is one transit.
        if (isTransit(type)) {
            if (type != lastTransit) t.transits.push_back(type);
            lastTransit = type;
        } else {
            lastTransit = -1;
        }
    }
    return t;
}

std::string transitList(const std::vector<int>& kinds) {
    if (kinds.empty()) return "no transit";
    std::string s;
    for (size_t i = 0; i < kinds.size(); ++i) s += (i ? ", " : "") + std::string(transitName(kinds[i]));
    return s;
}

std::vector<std::string> describeDifferences(const DataManager& store, const PathResult& route,
                                             const PathResult& best) {
    std::vector<std::string> out;
    const Traits mine = traitsOf(route);
    const Traits theirs = traitsOf(best);
    for (const auto& [type, starts] : mine.checkpointStarts) {
        auto it = theirs.checkpointStarts.find(type);
        if (it == theirs.checkpointStarts.end()) {
            out.push_back(std::string("through ") + checkpointName(type));
        } else if (it->second != starts) {
            // Lanes are told apart by the nodes where their legs start: type 13 starting at node
            // 40 here and at node 52 on the best route reads as "another security check lane".
            out.push_back(std::string("another ") + checkpointName(type) + " lane");
        }
    }
    // The loop above sees only types this route has; this one adds those that only the best route
    // passes.
    for (const auto& [type, starts] : theirs.checkpointStarts) {
        (void)starts;
        if (!mine.checkpointStarts.count(type)) out.push_back(std::string("no ") + checkpointName(type));
    }
    // Halving folds the two directions of a ride into one kind: 2 and 3 give 0, 4 and 5 give 1, 6
    // and 7 give 2. Other transits keep their type number. The original types stay in the traits
    // for the wording.
    std::vector<int> mineKinds, theirKinds;
    for (int t : mine.transits) mineKinds.push_back(isRide(t) ? (t - 2) / 2 : t);
    for (int t : theirs.transits) theirKinds.push_back(isRide(t) ? (t - 2) / 2 : t);
    if (mineKinds != theirKinds) {
        if (mineKinds.size() == theirKinds.size()) {
            // The same number of rides: name only the ones taken otherwise.
            for (size_t i = 0; i < mineKinds.size(); ++i) {
                if (mineKinds[i] != theirKinds[i])
                    out.push_back(std::string(transitName(mine.transits[i])) + " instead of " +
                                  transitName(theirs.transits[i]));
            }
        } else {
            // With different counts the positions no longer pair up, so both lists are spelled
            // out, as in "no transit instead of escalator, lift".
            out.push_back(transitList(mine.transits) + " instead of " + transitList(theirs.transits));
        }
    }
    for (int floor : mine.floors)
        if (!theirs.floors.count(floor)) out.push_back("through " + mapName(store, floor));
    // Gives every alternative at least one phrase, so an empty list marks only the best route.
    if (out.empty()) out.push_back("other corridors");
    return out;
}

// POIs in different areas give an empty key, which the path filter takes as no restriction.
std::string areaKeyBetween(DataManager& store, const Data::POI& a, const Data::POI& b) {
    const std::string ka =
        Routing::Utilities::getAreaByCoordinate(store, glm::vec2(a.getX(), a.getY()), true, 0).getExternalId();
    const std::string kb =
        Routing::Utilities::getAreaByCoordinate(store, glm::vec2(b.getX(), b.getY()), true, 0).getExternalId();
    return ka == kb ? ka : std::string();
}

} // namespace

double sharedLengthFraction(const PathResult& route, const PathResult& other) {
    std::set<std::pair<int, int>> theirs;
    for (const PathNode& node : other.nodes)
        if (node.current && node.next) theirs.insert(legKey(node));
    double total = 0.0, shared = 0.0;
    for (const PathNode& node : route.nodes) {
        if (!node.current || !node.next) continue;
        const double m = legMetres(node);
        total += m;
        if (theirs.count(legKey(node))) shared += m;
    }
    // Legs of 30, 50 and 20 m with the last two shared give 70 / 100 = 0.7. A route without length
    // counts as fully shared, which also avoids dividing by zero.
    return total > 0.0 ? shared / total : 1.0;
}

std::vector<RouteAlternative> findRouteAlternatives(CoreEngine& engine, int startPoiId, int destinationPoiId,
                                                    const AlternativeOptions& options) {
    std::vector<RouteAlternative> out;
    DataManager* store = &engine.getDataStore();
    // Held until return because the pointers into pois and the references to paths below must stay
    // valid. The mutex is recursive, so calls made on this thread may lock it again.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const std::vector<PathResult> best = engine.searchPathFromPOIToPOI(startPoiId, destinationPoiId, 1);
    if (best.empty() || !best.front().from || !best.front().to || !store->vertexMap) return out;
    out.push_back(RouteAlternative{best.front(), 0.0, {}});
    // The best route is returned even when maxRoutes is 0 or negative.
    if (options.maxRoutes <= 1) return out;

    const Data::POI* start = nullptr;
    const Data::POI* destination = nullptr;
    for (const Data::POI& p : store->pois) {
        if (!start && p.getId() == startPoiId) start = &p;
        if (!destination && p.getId() == destinationPoiId) destination = &p;
    }
    if (!start || !destination) return out;

    // The search graph of that request: point-to-point requests ignore opening
    // hours and keep to one immigration area when both ends share it.
    std::string areaKey = areaKeyBetween(*store, *start, *destination);
    // Drops a path only when its queue key resolves to a named area other than areaKey; a key that
    // resolves to no area stays in. The capture is by reference, so clearing areaKey later
    // switches the filter off.
    const auto leaveOut = [&areaKey](const Data::Path& p) {
        if (areaKey.empty() || p.getQueueTimeKey().empty()) return false;
        const std::string area = Routing::Utilities::getAreaNameByIMMAreaKeyname(p.getQueueTimeKey());
        return !area.empty() && area != areaKey;
    };
    // The request falls back to every area when the key leaves no route; the
    // best route then crosses a queue the key would drop, and so may the others.
    for (const PathNode& node : best.front().nodes) {
        const Routing::Edge* leg = node.getNextEdge();
        if (!leg) continue;
        const auto path = std::find_if(store->paths.begin(), store->paths.end(),
                                       [leg](const Data::Path& p) { return p.getId() == leg->getId(); });
        if (path != store->paths.end() && leaveOut(*path)) {
            // Must happen before the graph is built below, since the filter is applied there.
            areaKey.clear();
            break;
        }
    }
    const Graph request(store->paths, leaveOut, {}, false);
    const Graph::Topology& topo = request.topology();
    std::vector<Graph::Arc> arcs;
    arcs.reserve(topo.outTo.size());
    // Vertex u owns the slots from outStart[u] up to, not including, outStart[u + 1]. With
    // outStart {0, 2, 3}, vertex 0 has slots 0 and 1 and vertex 1 has slot 2. Writing u + 1 on the
    // left keeps an empty table from underflowing. Indices become node ids here, because routes
    // name nodes by id.
    for (size_t u = 0; u + 1 < topo.outStart.size(); ++u) {
        for (uint32_t slot = topo.outStart[u]; slot < topo.outStart[u + 1]; ++slot) {
            arcs.push_back(
                Graph::Arc{topo.vertices[u].getID(), topo.vertices[topo.outTo[slot]].getID(), topo.outWeight[slot]});
        }
    }
    // Keys are ordered pairs, so each direction of a leg finds its own arc.
    std::map<std::pair<int, int>, size_t> arcOf;
    for (size_t i = 0; i < arcs.size(); ++i) arcOf.emplace(std::make_pair(arcs[i].from, arcs[i].to), i);
    // Must be taken before the first penalty, as candidates are timed on it.
    const std::vector<double> original = [&arcs] {
        std::vector<double> w;
        w.reserve(arcs.size());
        for (const Graph::Arc& a : arcs) w.push_back(a.weight);
        return w;
    }();

    const int from = best.front().from->getId();
    const int to = best.front().to->getId();
    // A best time of 600 with a factor of 1.3 allows candidates up to 780.
    const double limit = best.front().weight * options.maxTimeFactor;
    // Raises both directions of each leg, and repeats compound: at a penalty of 0.6 a weight of 10
    // becomes 16, then 25.6. Legs with no arc in the graph are skipped.
    const auto penalise = [&](const PathResult& route) {
        for (const PathNode& node : route.nodes) {
            if (!node.current || !node.next) continue;
            for (const auto& key : {std::make_pair(node.current->getId(), node.next->getId()),
                                    std::make_pair(node.next->getId(), node.current->getId())}) {
                auto it = arcOf.find(key);
                if (it != arcOf.end()) arcs[it->second].weight *= 1.0 + options.penalty;
            }
        }
    };
    penalise(best.front());

    std::set<std::vector<int>> seen;
    const RoutePlanner planner(*store);
    // A rejected candidate uses up a round but no place in the result, so maxRounds bounds the
    // work when few routes pass.
    for (int round = 0; round < options.maxRounds && static_cast<int>(out.size()) < options.maxRoutes; ++round) {
        // Built anew each round so that it carries the current penalties.
        Graph penalised(arcs);
        // The planner maps the path onto the network and drops routes that
        // pass customs before departure immigration, as for any request.
        std::vector<PathResult> found = planner.search(penalised, from, to, 1);
        // Nothing has been penalised since this search, so another round would run on the same
        // weights and end the same way.
        if (found.empty()) break;
        PathResult candidate = std::move(found.front());
        std::vector<int> ids;
        double weight = 0.0;
        for (const PathNode& node : candidate.nodes) {
            if (!node.current) continue;
            ids.push_back(node.current->getId());
            if (!node.next) continue;
            // Its true time, on the weights without penalties.
            auto it = arcOf.find(std::make_pair(node.current->getId(), node.next->getId()));
            weight += it != arcOf.end() ? original[it->second] : 0.0;
        }
        // Comes before the tests below so that rejected and repeated routes are penalised too;
        // otherwise the next round would repeat this search.
        penalise(candidate);
        // Until the penalties move the search off a route, it comes back.
        if (!seen.insert(ids).second) continue;
        // Replaces the planner's weight, which includes penalties, so the final sort and the
        // caller see the true time.
        candidate.weight = static_cast<float>(weight);
        if (weight > limit) continue;
        double shared = 0.0;
        // The largest overlap with any kept route decides, and the best route is among them from
        // the start.
        for (const RouteAlternative& kept : out) shared = std::max(shared, sharedLengthFraction(candidate, kept.route));
        if (shared > options.maxSharedFraction) continue;
        RouteAlternative alternative;
        alternative.route = candidate;
        alternative.sharedFraction = shared;
        alternative.differences = describeDifferences(*store, candidate, best.front());
        out.push_back(std::move(alternative));
    }
    // Skips the best route, which is present by now, and keeps equal times in the order found.
    std::stable_sort(out.begin() + 1, out.end(), [](const RouteAlternative& a, const RouteAlternative& b) {
        return a.route.weight < b.route.weight;
    });
    return out;
}

} // namespace Velm::Engine
