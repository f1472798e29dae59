#include "routing/WalkwayIndex.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <utility>

// Boost.Math still pulls in a header Boost itself marks deprecated.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "routing/GeoCoordinate.h"
#include "util/RecentAnswers.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace Velm::Routing {

namespace {
using TreePoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TreeSegment = bg::model::segment<TreePoint>;
using TreeValue = std::pair<TreeSegment, std::uint32_t>;
using Tree = bgi::rtree<TreeValue, bgi::rstar<16>>;

// Coordinates beyond this are left to the linear path: squaring them in float
// overflows, and the rounding bound below assumes they do not.
constexpr double kLargestIndexedCoordinate = 1e15;

bool indexable(float v) { return std::isfinite(v) && std::fabs(v) <= kLargestIndexedCoordinate; }

// How many nearest walkways a query gathers first, and remembers for the next.
constexpr std::size_t kGathered = 8;

std::atomic<std::uint64_t> builds{0};

// The walkways last gathered near a point for one index build, map and
// filter. Every other walkway that filter admits lay at least `reach` from
// there: a query close by can be answered from these alone when the best of
// them stays nearer than what the move could bring within reach.
struct GatheredFor {
    std::uint64_t generation = 0;
    int mapId = 0;
    WalkwayFilter filter;

    bool operator==(const GatheredFor& o) const {
        return generation == o.generation && mapId == o.mapId && filter.spliceRules == o.filter.spliceRules &&
               (!o.filter.spliceRules || filter.splicedVertexId == o.filter.splicedVertexId);
    }
};

struct Gathered {
    double x = 0.0;
    double y = 0.0;
    double reach = 0.0;
    bool complete = false; // every admitted walkway of the map is here
    std::vector<std::uint32_t> slots;
};
} // namespace

struct WalkwayIndex::Trees {
    std::unordered_map<int, Tree> byMap;
};

WalkwayIndex::WalkwayIndex() : trees(std::make_unique<Trees>()) {}
WalkwayIndex::~WalkwayIndex() = default;

std::optional<WalkwayHit> measureWalkway(const Point& p, const WalkwayEntry& e) {
    const Point a(e.from->x, e.from->y, 0.0f);
    const Point b(e.to->x, e.to->y, 0.0f);
    float d = 0.0f;
    const Point q = GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
    // Both scans start their minimum at or below FLT_MAX and compare strictly.
    if (!(static_cast<double>(d) < static_cast<double>(FLT_MAX))) return std::nullopt;
    WalkwayHit hit;
    hit.fromId = e.fromId;
    hit.position = e.position;
    hit.distance = d;
    hit.nearest = q;
    hit.entry = e;
    return hit;
}

void WalkwayIndex::build(const std::map<int, Vertex*>& vertices, const std::map<int, Vertex*>& skip) {
    // Fresh, exactly sized arrays: a rebuild must not keep a larger venue's capacity.
    std::vector<WalkwayEntry>().swap(entries);
    std::vector<WalkwayEntry>().swap(unindexedEntries);
    trees->byMap.clear();
    coordinateScale = 0.0;
    generation = ++builds;

    auto forEachEntry = [&](auto&& visit) {
        for (const auto& [id, u] : vertices) {
            if (!u) continue;
            auto s = skip.find(id);
            if (s != skip.end() && s->second == u) continue;
            std::uint32_t position = 0;
            for (Edge* e : u->outgoingEdges) {
                const std::uint32_t pos = position++;
                Vertex* w = e->getToVertex();
                if (!w || !BaseEdge::isWalkable(e->getPathType()) || w->mapId != u->mapId) continue;
                const bool inTree = indexable(u->x) && indexable(u->y) && indexable(w->x) && indexable(w->y);
                visit(WalkwayEntry{e, u, w, id, w->id, pos}, inTree);
            }
        }
    };
    // Counted first so nothing below grows by doubling: at a million nodes the
    // grown arrays made this the peak of a venue load.
    std::unordered_map<int, std::size_t> perMapCount;
    std::size_t indexedCount = 0, unindexedCount = 0;
    forEachEntry([&](const WalkwayEntry& entry, bool inTree) {
        if (!inTree) {
            ++unindexedCount;
            return;
        }
        ++indexedCount;
        ++perMapCount[entry.from->mapId];
    });
    entries.reserve(indexedCount);
    unindexedEntries.reserve(unindexedCount);
    std::unordered_map<int, std::vector<TreeValue>> perMap;
    perMap.reserve(perMapCount.size());
    for (const auto& [mapId, n] : perMapCount) perMap[mapId].reserve(n);

    forEachEntry([&](const WalkwayEntry& entry, bool inTree) {
        if (!inTree) {
            unindexedEntries.push_back(entry);
            return;
        }
        const Vertex* u = entry.from;
        const Vertex* w = entry.to;
        const auto slot = static_cast<std::uint32_t>(entries.size());
        entries.push_back(entry);
        coordinateScale = std::max({coordinateScale, std::fabs(double(u->x)), std::fabs(double(u->y)),
                                    std::fabs(double(w->x)), std::fabs(double(w->y))});
        perMap[u->mapId].emplace_back(TreeSegment(TreePoint(u->x, u->y), TreePoint(w->x, w->y)), slot);
    });
    for (auto& [mapId, values] : perMap) {
        trees->byMap.emplace(mapId, Tree(values.begin(), values.end()));
        std::vector<TreeValue>().swap(values); // each map's copy goes as soon as its tree holds it
    }
}

std::optional<WalkwayHit> WalkwayIndex::nearest(const Point& p, int mapId, const WalkwayFilter& filter) const {
    auto it = trees->byMap.find(mapId);
    // A point that is not finite measures as not finite against every walkway.
    if (it == trees->byMap.end() || !std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    const Tree& tree = it->second;
    const TreePoint query(p.x, p.y);

    // The scan measures in float; its distances stay within this of the true ones.
    const double scale = std::max({coordinateScale, std::fabs(double(p.x)), std::fabs(double(p.y))});
    const double slack = 1e-5 * scale + 1e-30;

    // A fix asks twice (snap, then splice): one entry each, per thread.
    thread_local Util::RecentAnswers<GatheredFor, Gathered, 2> kept;
    const GatheredFor key{generation, mapId, filter};
    Gathered* near = kept.find(key);
    if (near) {
        std::optional<WalkwayHit> best;
        for (std::uint32_t slot : near->slots) {
            auto hit = measureWalkway(p, entries[slot]);
            if (hit && (!best || hit->beats(*best))) best = hit;
        }
        const double moved = std::hypot(double(p.x) - near->x, double(p.y) - near->y);
        if (near->complete || (best && near->reach - moved > best->distance + slack)) return best;
    }

    std::optional<WalkwayHit> best;
    thread_local std::vector<TreeValue> found; // reused: a fix should not allocate
    double farthest = 0.0;
    bool complete = false;
    for (std::size_t k = kGathered;; k *= 4) {
        found.clear();
        if (filter.spliceRules) {
            tree.query(bgi::nearest(query, static_cast<unsigned>(k)) && bgi::satisfies([&](const TreeValue& v) {
                           const WalkwayEntry& e = entries[v.second];
                           return filter.admits(e.fromId, e.toId);
                       }),
                       std::back_inserter(found));
        } else {
            tree.query(bgi::nearest(query, static_cast<unsigned>(k)), std::back_inserter(found));
        }
        best.reset();
        farthest = 0.0;
        for (const TreeValue& v : found) {
            farthest = std::max(farthest, double(bg::distance(query, v.first)));
            auto hit = measureWalkway(p, entries[v.second]);
            if (hit && (!best || hit->beats(*best))) best = hit;
        }
        complete = found.size() < k || k >= tree.size();
        if (complete) break;
        // Everything not returned lies at least `farthest` away in truth, so it
        // measures above the best only when farthest clears it by the slack.
        if (best && farthest > best->distance + slack) break;
    }
    if (!near) near = &kept.remember(key, Gathered());
    near->x = p.x;
    near->y = p.y;
    near->reach = farthest;
    near->complete = complete;
    near->slots.clear();
    for (const TreeValue& v : found) near->slots.push_back(v.second);
    return best;
}

} // namespace Velm::Routing
