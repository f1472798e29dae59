/*
 * Builds the walking graph from nodes and paths, finds the walkway nearest to a point, and splices
 * callers' custom vertices into the graph. A rebuild resets the vertices, makes one directed edge
 * per path, links the edges into their end vertices, then refreshes the id table and the walkway
 * index. Nearest searches start with the index and add what it does not hold: its unindexed
 * entries and the edges of custom vertices. Edits must keep vertices, the byId table,
 * customVertices and the index in step, and renew the stamp by which kept route data is judged
 * current.
 */
#include "routing/VertexMap.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/Log.h"
#include "routing/GeoCoordinate.h"
#include "routing/StepFreeSeam.h"
#include "routing/WalkwayIndex.h"
#include "util/FloatPrecision.h"

namespace Velm::Routing {

namespace {
constexpr const char* kTag = "VertexMap";

bool onMap(const Vertex* v, int mapId) { return v && v->mapId == mapId; }

// The scan order is vertex id ascending, then each vertex's edges newest
// first; `visit` sees every walkway u -> w with both ends on mapId.
template <typename Visit>
void forEachWalkway(const Vertex* u, int mapId, Visit&& visit) {
    std::uint32_t position = 0;
    for (Edge* e : u->outgoingEdges) {
        // Counted before the filter, so an entry's position is its place among all of the vertex's
        // edges, skipped ones included.
        const std::uint32_t pos = position++;
        Vertex* w = e->getToVertex();
        if (!BaseEdge::isWalkable(e->getPathType()) || !onMap(w, mapId)) continue;
        visit(WalkwayEntry{e, const_cast<Vertex*>(u), w, u->id, w->id, pos});
    }
}
} // namespace

VertexMap::VertexMap(const std::vector<Data::Node>& nodes, const std::vector<Data::Path>& paths)
    : index(std::make_unique<WalkwayIndex>()) {
    updateByNodesAndPaths(nodes, paths);
}

// Custom vertices belong to their callers and may already be gone: the edges
// made for them are freed without touching the vertices.
VertexMap::~VertexMap() = default;

Vertex* VertexMap::obtainVertexById(int id) {
    auto it = vertices.find(id);
    if (it != vertices.end() && it->second) return it->second;
    // The element's address goes into vertices and later into edges, so this container must not
    // move its elements as it grows. A null entry in vertices is replaced like a missing one.
    ownedVertices.emplace_back(id);
    Vertex* v = &ownedVertices.back();
    vertices[id] = v;
    noteVertex(id, v);
    return v;
}

Vertex* VertexMap::getVertexByID(int id) const {
    // Ids inside the table are answered from it alone, null meaning no such vertex, so each change
    // to vertices must also go through noteVertex or indexIds. Negative ids such as the current
    // location's use the tree.
    if (id >= 0 && static_cast<std::size_t>(id) < byId.size()) return byId[static_cast<std::size_t>(id)];
    auto it = vertices.find(id);
    return it == vertices.end() ? nullptr : it->second;
}

void VertexMap::noteVertex(int id, Vertex* v) {
    if (id >= 0 && static_cast<std::size_t>(id) < byId.size()) byId[static_cast<std::size_t>(id)] = v;
}

void VertexMap::indexIds() {
    // Node ids are small and dense in practice; a stray large one stays in the tree only.
    const std::size_t limit = 4 * vertices.size() + 1024;
    std::size_t size = 0;
    for (auto it = vertices.lower_bound(0); it != vertices.end() && static_cast<std::size_t>(it->first) < limit; ++it)
        size = static_cast<std::size_t>(it->first) + 1;
    byId.assign(size, nullptr);
    for (auto it = vertices.lower_bound(0); it != vertices.end() && static_cast<std::size_t>(it->first) < size; ++it)
        byId[static_cast<std::size_t>(it->first)] = it->second;
}

// Rebuilds all path edges in place: vertices known from before keep their addresses, while the
// edges are freed and made anew. Every pointer to an old edge held by an owned vertex must
// therefore be dropped before ownedEdges is cleared.
void VertexMap::updateByNodesAndPaths(const std::vector<Data::Node>& nodes, const std::vector<Data::Path>& paths) {
    builtFromPaths = &paths;
    for (const Data::Node& node : nodes) {
        Vertex* v = obtainVertexById(node.getId());
        v->x = node.getX();
        v->y = node.getY();
        v->z = node.getZ();
        v->mapId = node.getMapId();
        v->poiIds = node.getPoiIDs();
        v->outgoingEdges.clear();
        v->incomingEdges.clear();
    }
    // Vertices whose node has gone keep their place but must not keep
    // pointers to the edges deleted below (nor to the old slot pool).
    for (Vertex& owned : ownedVertices) {
        owned.outgoingEdges.clear();
        owned.incomingEdges.clear();
    }
    edges.clear();
    ownedEdges.clear();
    ownedEdges.reserve(paths.size()); // never grows below, so edge addresses hold

    // Read once for the whole rebuild: a later change of the flag reaches these edges' weights
    // only with the next rebuild.
    const bool stepFree = isStepFreeRoutingOn();
    const auto condition = stepFree ? BaseEdge::STEP_FREE : BaseEdge::NORMAL;
    // Path ends are resolved through a hash: two ordered-map lookups per path
    // dominated the rebuild. Degrees are counted on the way so that every
    // edge set gets exactly its slots below.
    struct Degree {
        Vertex* vertex;
        std::uint32_t out = 0;
        std::uint32_t in = 0;
    };
    std::vector<Degree> degrees;
    degrees.reserve(vertices.size() + 16);
    // Hides the member byId inside this method: it maps an id to an index in degrees, not to a
    // vertex.
    std::unordered_map<int, std::uint32_t> byId;
    byId.reserve(vertices.size() + 16);
    for (const auto& [id, v] : vertices) {
        if (!v) continue;
        byId.emplace(id, static_cast<std::uint32_t>(degrees.size()));
        degrees.push_back(Degree{v});
    }
    auto degreeOf = [&](int id) -> Degree& {
        auto it = byId.find(id);
        if (it != byId.end()) return degrees[it->second];
        // A path may name an id that no node has; its end then becomes a new vertex at the origin
        // on map 0.
        Vertex* v = obtainVertexById(id);
        byId.emplace(id, static_cast<std::uint32_t>(degrees.size()));
        degrees.push_back(Degree{v});
        return degrees.back();
    };
    for (const Data::Path& path : paths) {
        Degree& from = degreeOf(path.getStartNodeId());
        ++from.out;
        Vertex* fromVertex = from.vertex; // degreeOf may grow the vector
        Degree& to = degreeOf(path.getEndNodeId());
        ++to.in;
        const double weight = stepFree ? path.getDisabilityDuration() : path.getDuration();
        const double distance = stepFree ? path.getDisabilityDistance() : path.getDistance();
        ownedEdges.emplace_back(path.getId(), fromVertex, to.vertex, weight, distance, path.getBlueDotStayTime(),
                                path.apiDuration, condition, static_cast<BaseEdge::PathType>(path.getPathTypeId()));
    }
    // There is one edge per path in the same order, so an index into ownedEdges also fits paths.
    for (std::size_t i : edges.assign(ownedEdges.data(), ownedEdges.size())) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag,
                             "path id %d is repeated; the later path replaces it in the edge table", paths[i].getId());
    }
    // One pool for the edge sets of the vertices this map owns; a caller's
    // custom vertex may outlive the map, so it keeps its own array.
    std::vector<Edge*>(2 * paths.size()).swap(edgeSlots);
    Edge** next = edgeSlots.data();
    for (const Degree& d : degrees) {
        auto custom = customVertices.find(d.vertex->id);
        if (custom != customVertices.end() && custom->second == d.vertex) continue;
        d.vertex->outgoingEdges.borrow(next, d.out);
        next += d.out;
        d.vertex->incomingEdges.borrow(next, d.in);
        next += d.in;
    }
    for (Edge& e : ownedEdges) {
        e.getFromVertex()->outgoingEdges.insert(&e);
        e.getToVertex()->incomingEdges.insert(&e);
    }
    indexIds();
    rebuildWalkwayIndex();
}

void VertexMap::rebuildWalkwayIndex() {
    restamp();
    index->build(vertices, customVertices);
}

void VertexMap::restamp() {
    // The counter is shared by all maps, so a new map at a freed map's address cannot match its
    // stamp. The first value is 1, as RouteTail takes 0 for no stamp.
    static std::atomic<std::uint64_t> stamps{0};
    editStamp = ++stamps;
}

Point VertexMap::nearestPolylineLocationToCoordinate(Point p, int mapId, BaseEdge::PathType, double* distance) {
    std::optional<WalkwayHit> best = index->nearest(p, mapId, WalkwayFilter{});
    auto consider = [&](const WalkwayEntry& e) {
        auto hit = measureWalkway(p, e);
        if (hit && (!best || hit->beats(*best))) best = hit;
    };
    for (const WalkwayEntry& e : index->unindexed()) {
        if (onMap(e.from, mapId)) consider(e);
    }
    for (const auto& [id, u] : customVertices) {
        // Only a custom vertex that is still the one registered under its id may offer walkways.
        if (onMap(u, mapId) && getVertexByID(id) == u) forEachWalkway(u, mapId, consider);
    }
    if (!best) {
        if (distance) *distance = DBL_MAX;
        return Point(0.0f, 0.0f, 0.0f);
    }
    // Kept as a side effect of a successful search; when no walkway is found the earlier value
    // stays.
    lastBlueDotStayTime = best->entry.edge->getBlueDotStayTime();
    if (distance) *distance = best->distance;
    return best->nearest;
}

VertexMap::Nearby VertexMap::nearbyByIndex(const Vertex& v) const {
    if (v.id == 0) return {};
    const Point p(v.x, v.y, 0.0f);
    const WalkwayFilter filter{true, v.id};
    std::optional<WalkwayHit> best = index->nearest(p, v.mapId, filter);
    auto consider = [&](const WalkwayEntry& e) {
        // Entries from outside the index must pass the same filter by hand, or the two sources
        // would follow different rules.
        if (!filter.admits(e.fromId, e.toId)) return;
        auto hit = measureWalkway(p, e);
        if (hit && (!best || hit->beats(*best))) best = hit;
    };
    for (const WalkwayEntry& e : index->unindexed()) {
        if (onMap(e.from, v.mapId)) consider(e);
    }
    for (const auto& [id, u] : customVertices) {
        if (onMap(u, v.mapId) && getVertexByID(id) == u) forEachWalkway(u, v.mapId, consider);
    }
    if (!best) return {};
    return Nearby{best->entry.from, best->entry.to, best->entry.edge};
}

void VertexMap::writeNearby(const Vertex& v, const Nearby& n, Vertex** from, double* fromRatio, Vertex** to,
                            double* toRatio, int* reverseEdgeId, int* forwardEdgeId) const {
    // With no walkway found, none of the outputs is written, so callers must set their own
    // defaults.
    if (!n.from) return;
    const Edge* reverse = n.to->outgoingEdges.firstTo(n.from);
    const Point p(v.x, v.y, 0.0f);
    const Point a(n.from->x, n.from->y, 0.0f);
    const Point b(n.to->x, n.to->y, 0.0f);
    const Point foot = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b);
    const double length = a.distance(b);
    // Each ratio is the share of the walkway between that end and the foot. For ends (0, 0) and
    // (10, 0) and a vertex at (3, 4), the foot is (3, 0), giving about 0.3 and 0.7. A walkway of
    // no length divides 0 by 0, and the NaN becomes 0.
    double rFrom = a.distance(foot) / length;
    double rTo = b.distance(foot) / length;
    if (std::isnan(rFrom)) rFrom = 0.0;
    if (std::isnan(rTo)) rTo = 0.0;
    if (from) *from = n.from;
    if (fromRatio) *fromRatio = rFrom;
    if (reverseEdgeId) *reverseEdgeId = reverse ? reverse->getId() : 0;
    if (n.from != n.to) {
        if (to) *to = n.to;
        if (toRatio) *toRatio = rTo;
        if (forwardEdgeId) *forwardEdgeId = n.forward->getId();
    }
}

void VertexMap::findNearbyBetweenVertex(Vertex* v, Vertex** from, double* fromRatio, Vertex** to, double* toRatio,
                                        int* reverseEdgeId, int* forwardEdgeId) const {
    if (!v) return;
    writeNearby(*v, nearbyByIndex(*v), from, fromRatio, to, toRatio, reverseEdgeId, forwardEdgeId);
}

void VertexMap::addCustomVertex(Vertex* v, bool connect) {
    if (!v) return;
    // The current-location vertex moves with every fix; a new stamp each time would throw away the
    // route legs kept between fixes.
    if (v->id != Vertex::kCurrentLocationId) restamp();
    auto existing = vertices.find(v->id);
    // Both flags must be worked out before customVertices is written below, as the new entry would
    // make count return 1.
    const bool shadows =
        existing != vertices.end() && existing->second && existing->second != v && customVertices.count(v->id) == 0;
    const bool wasIndexed = existing != vertices.end() && existing->second == v && customVertices.count(v->id) == 0;
    customVertices[v->id] = v;
    vertices[v->id] = v;
    noteVertex(v->id, v);
    // A custom vertex that hides (or is) an indexed vertex changes what the tree may answer.
    if (shadows || wasIndexed) rebuildWalkwayIndex();
    if (!connect) return;

    Nearby n = nearbyByIndex(*v);
    if (!n.from) return;
    const Edge* reverse = n.to->outgoingEdges.firstTo(n.from);
    const Edge* forward = n.from != n.to ? n.forward : nullptr;
    double fromRatio = 0.0, toRatio = 0.0;
    writeNearby(*v, n, nullptr, &fromRatio, nullptr, &toRatio, nullptr, nullptr);

    const auto condition = isStepFreeRoutingOn() ? BaseEdge::STEP_FREE : BaseEdge::NORMAL;
    // The new edges only lead away from v, each a share of the edge that runs towards its end. If
    // both directions weigh 20 and the ratios are 0.3 and 0.7, reaching n.from costs 6 and n.to
    // 14. Without a reverse edge there is no way back to n.from, which keeps one-way paths
    // one-way.
    auto splice = [&](const Edge* cut, Vertex* end, double ratio) {
        const double weight = Util::roundToFloatPrecision(cut->getWeight() * ratio);
        const double distance = Util::roundToFloatPrecision(cut->getDistance() * ratio);
        auto e = std::make_unique<Edge>(cut->getId(), v, end, weight, distance, cut->getBlueDotStayTime(),
                                        cut->isApiDuration(), condition, cut->getPathType());
        // An edge the set does not take is freed when e goes out of scope.
        if (v->outgoingEdges.insert(e.get())) customEdges[v].push_back(std::move(e));
    };
    if (reverse) splice(reverse, n.from, fromRatio);
    if (forward) splice(forward, n.to, toRatio);
}

void VertexMap::releaseCustomEdges(Vertex* v) {
    auto it = customEdges.find(v);
    if (it == customEdges.end()) return;
    // The set must let go of each edge before the erase below frees it, so v has to be alive here.
    for (auto& e : it->second) v->outgoingEdges.erase(e.get());
    customEdges.erase(it);
}

void VertexMap::removeCustomVertex(Vertex* v) {
    if (!v) return;
    if (v->id != Vertex::kCurrentLocationId) restamp();
    auto it = vertices.find(v->id);
    if (it == vertices.end()) return;
    Vertex* removed = it->second;
    auto custom = customVertices.find(v->id);
    // Compared before the erases, which destroy both entries. Removing a vertex that was not
    // custom takes away one the index may hold, hence the rebuild at the end.
    const bool removedWasCustom = custom != customVertices.end() && custom->second == removed;
    vertices.erase(it);
    noteVertex(v->id, nullptr);
    customVertices.erase(v->id);
    releaseCustomEdges(v);
    v->outgoingEdges.clear();
    v->incomingEdges.clear();
    if (!removedWasCustom) rebuildWalkwayIndex();
}

} // namespace Velm::Routing
