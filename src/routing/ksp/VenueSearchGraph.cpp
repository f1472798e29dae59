#include "routing/ksp/VenueSearchGraph.h"

#include <algorithm>
#include <limits>

#include "data/Path.h"
#include "platform/Log.h"
#include "routing/ksp/CleanStock.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/StepFreeSeam.h"

VenueSearchGraph::DestinationTree::~DestinationTree() {
    for (uint32_t v : written) {
        toTarget[v] = std::numeric_limits<double>::infinity();
        next[v] = -1;
    }
    CleanStock<double>::give(toTarget);
    CleanStock<int32_t>::give(next);
}

VenueSearchGraph& VenueSearchGraph::shared() {
    static VenueSearchGraph* instance = new VenueSearchGraph(); // used until exit, never destroyed
    return *instance;
}

void VenueSearchGraph::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& e : m_entries) e = Entry();
    m_start.reset();
    m_tree.reset();
}

void VenueSearchGraph::keepSourceWeights(const Graph& request, int target,
                                         DijkstraShortestPathAlg::SourceWeights fromSource) {
    std::shared_ptr<KeptStart> kept;
    if (target >= 0 && target < request.structureSize() &&
        fromSource.weights.size() >= static_cast<size_t>(request.structureSize()) && fromSource.beyond >= 0.0 &&
        fromSource.beyond < Graph::DISCONNECT) {
        kept = std::make_shared<KeptStart>();
        kept->topo = request.sharedTopology();
        kept->target = target;
        kept->removed = request.baseRemovedSlots();
        kept->fromSource = std::move(fromSource);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_start = std::move(kept);
}

std::shared_ptr<const VenueSearchGraph::KeptStart> VenueSearchGraph::keptStartFor(
    const Graph::Topology& topo, int target, const std::vector<uint32_t>& removed) {
    std::shared_ptr<const KeptStart> s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        s = m_start;
    }
    if (!s || s->topo.get() != &topo || s->target != target) return nullptr;
    // On the arcs their request had, the weights from its source never drop
    // by more than an arc's weight; an arc it lacked (its split walkway, a
    // path closed then) must keep that, or the confinement could cut a route.
    const DijkstraShortestPathAlg::SourceWeights& from = s->fromSource;
    for (uint32_t slot : s->removed) {
        if (std::binary_search(removed.begin(), removed.end(), slot)) continue;
        const auto row = std::upper_bound(topo.outStart.begin(), topo.outStart.end(), slot);
        const uint32_t u = static_cast<uint32_t>(row - topo.outStart.begin()) - 1;
        if (!(from.at(u) + topo.outWeight[slot] >= from.at(topo.outTo[slot]))) return nullptr;
    }
    return s;
}

VenueSearchGraph::Entry& VenueSearchGraph::entryFor(const std::vector<Velm::Data::Path>& paths, uint64_t version,
                                                    bool stepFree) {
    Entry& e = m_entries[stepFree ? 1 : 0];
    if (e.valid && e.data == paths.data() && e.size == paths.size() && e.version == version) return e;
    // The other mode's structure describes an older list too: let it go now.
    Entry& other = m_entries[stepFree ? 0 : 1];
    if (other.valid && !(other.data == paths.data() && other.size == paths.size() && other.version == version))
        other = Entry();
    e = Entry();
    e.topo = Graph::venueTopology(paths);
    auto candidates = std::make_shared<std::vector<uint32_t>>();
    for (size_t i = 0; i < paths.size(); ++i)
        if (!paths[i].getSchedules().empty() || !paths[i].getQueueTimeKey().empty())
            candidates->push_back(static_cast<uint32_t>(i));
    e.candidates = std::move(candidates);
    e.data = paths.data();
    e.size = paths.size();
    e.version = version;
    e.valid = true;
    ++m_builds;
    return e;
}

std::shared_ptr<const VenueSearchGraph::DestinationTree> VenueSearchGraph::treeFor(
    const std::shared_ptr<const Graph::Topology>& topo, int target, std::vector<uint32_t> removed,
    const std::vector<uint32_t>& all, const std::vector<int>& stops) {
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    {
        // The kept tree serves while it leaves out no arc the request has (so
        // its weights stay lower bounds) and every arc the request leaves out
        // but its walkway (so they stay tight): a closed path that is now the
        // split walkway keeps the tree. It must also reach the source.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tree && m_tree->topo == topo && m_tree->target == target &&
            std::includes(all.begin(), all.end(), m_tree->removed.begin(), m_tree->removed.end()) &&
            std::includes(m_tree->removed.begin(), m_tree->removed.end(), removed.begin(), removed.end()) &&
            std::all_of(stops.begin(), stops.end(), [&](int v) { return m_tree->reaches(v); }))
            return m_tree;
        m_tree.reset(); // its arrays serve the new one
    }
    auto tree = std::make_shared<DestinationTree>();
    Graph g(topo, removed, {});
    DijkstraShortestPathAlg dijkstra(&g);
    // Only as far as the source: a route from it never needs a vertex whose
    // weight to the target is above its own, and what lies beyond keeps the
    // radius as its bound. When an earlier search from near there says how
    // far from its source each vertex is, only the vertices that can lie on
    // a route from that source within a little more than its shortest are
    // grown (half a percent, else 3 %, else a quarter; then the plain tree):
    // every vertex settled is still exact, and one beyond weighs at least
    // the limit less its weight from that source.
    const size_t n = topo->vertices.size();
    double radius = std::numeric_limits<double>::infinity();
    bool confined = false;
    double limit = 0.0;
    std::shared_ptr<const KeptStart> source = stops.empty() ? nullptr : keptStartFor(*topo, target, removed);
    for (double share : {0.005, 0.03, 0.25}) {
        if (!source || confined) break;
        const double weight = source->fromSource.beyond;
        limit = weight * (1.0 + share) + 1e-9 * std::max(1.0, weight);
        dijkstra.setPruning(source->fromSource.bounds(), limit);
        radius = dijkstra.backwardUntil(target, stops);
        dijkstra.setPruning(nullptr, std::numeric_limits<double>::infinity());
        confined = !std::isinf(radius) &&
                   std::all_of(stops.begin(), stops.end(), [&](int v) { return dijkstra.settledAt(v); });
    }
    if (!confined) radius = dijkstra.backwardUntil(target, stops);
    CleanStock<double>::take(tree->toTarget, n, std::numeric_limits<double>::infinity());
    CleanStock<int32_t>::take(tree->next, n, -1);
    for (uint32_t v : dijkstra.touched()) {
        if (v >= n || !dijkstra.settledAt(static_cast<int>(v))) continue;
        tree->toTarget[v] = dijkstra.distanceAt(static_cast<int>(v));
        tree->next[v] = dijkstra.predecessorAt(static_cast<int>(v));
        tree->written.push_back(v);
    }
    if (confined) {
        tree->offsetOwner = source;
        tree->offset = source->fromSource.weights.data(); // past the start's search: no bound but 0
        tree->cap = limit;
    }
    tree->radius = radius;
    tree->topo = topo;
    tree->target = target;
    tree->removed = std::move(removed);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tree = tree;
    ++m_trees;
    return tree;
}

double VenueSearchGraph::routeBound(const Graph& request, int source, const DestinationTree& tree) {
    const double none = std::numeric_limits<double>::infinity();
    if (&request.topology() != tree.topo.get() || source < 0) return none;
    const int structure = request.structureSize();
    // The tree's route from a vertex of the structure, if the request keeps all its arcs.
    auto along = [&](int v) {
        double sum = 0.0;
        for (int steps = 0; v != tree.target; ++steps) {
            if (v < 0 || v >= structure || steps > structure) return none;
            const int next = tree.next[static_cast<size_t>(v)];
            const int slot = request.slotOf(v, next);
            if (slot < 0 || request.isEdgeRemoved(static_cast<uint32_t>(slot)) || request.isVertexRemoved(next))
                return none;
            sum += request.slotWeight(slot);
            v = next;
        }
        return sum;
    };
    if (source < structure) return along(source);
    double best = none;
    const Graph::Row row = request.outRow(source);
    for (uint32_t k = row.firstSlot; k < row.firstSlot + row.size; ++k)
        if (!request.isEdgeRemoved(k))
            best = std::min(best, row.weight[k - row.firstSlot] + along(static_cast<int>(row.to[k - row.firstSlot])));
    return best;
}

Graph VenueSearchGraph::requestGraph(const std::vector<Velm::Data::Path>& paths, uint64_t version,
                                     const Request& request, std::shared_ptr<const DestinationTree>* tree) {
    if (tree) tree->reset();
    static const std::vector<Velm::Data::Path> kNoLegs;
    const std::vector<Velm::Data::Path>& legs = request.legs ? *request.legs : kNoLegs;
    std::shared_ptr<const Graph::Topology> topo;
    std::shared_ptr<const std::vector<uint32_t>> candidates;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& e = entryFor(paths, version, Velm::Routing::isStepFreeRoutingOn());
        topo = e.topo;
        candidates = e.candidates;
    }
    const Graph::Topology& t = *topo;
    std::vector<uint32_t> removed;

    // The split walkway: every arc between its two ends, both ways (with one
    // node at both ends, every arc touching it). All paths behind such an arc
    // are left out, so a slot several paths share goes as a whole.
    std::vector<uint32_t> walkway;
    if (request.split) {
        const int a = t.find(request.splitA), b = t.find(request.splitB);
        auto addRowsOf = [&](int u) {
            for (uint32_t k = t.outStart[u]; k < t.outStart[u + 1]; ++k) walkway.push_back(k);
            for (uint32_t k = t.inStart[u]; k < t.inStart[u + 1]; ++k) walkway.push_back(t.inEdge[k]);
        };
        if (a >= 0 && a == b) {
            addRowsOf(a);
        } else if (a >= 0 && b >= 0) {
            for (int slot : {t.edgeSlot(static_cast<uint32_t>(a), static_cast<uint32_t>(b)),
                             t.edgeSlot(static_cast<uint32_t>(b), static_cast<uint32_t>(a))})
                if (slot >= 0) walkway.push_back(static_cast<uint32_t>(slot));
        }
        std::sort(walkway.begin(), walkway.end());
        walkway.erase(std::unique(walkway.begin(), walkway.end()), walkway.end());
        removed = walkway;
    }

    // The test is asked about every path it could pick, in list order, so its
    // log lines and what it remembers come out as with a full pass.
    std::vector<uint32_t> picked;
    bool ownGraph = false;
    for (uint32_t i : *candidates) {
        if (i >= paths.size() || !request.skip(paths[i])) continue;
        picked.push_back(i);
        const uint32_t slot = i < t.pathSlot.size() ? t.pathSlot[i] : Graph::kNoSlot;
        if (slot == Graph::kNoSlot) continue;
        if (std::binary_search(t.sharedSlots.begin(), t.sharedSlots.end(), slot) &&
            !std::binary_search(walkway.begin(), walkway.end(), slot))
            ownGraph = true; // the paths left behind would merge differently
        removed.push_back(slot);
    }

    // The legs sit beside the shared rows when each leaves a vertex the venue
    // lacks for one it has.
    std::vector<Graph::Arc> sources = Graph::arcsOf(legs);
    for (const Graph::Arc& a : sources)
        if (t.find(a.from) >= 0 || t.find(a.to) < 0) ownGraph = true;

    if (!ownGraph) {
        if (tree && request.wantTree) {
            const int target = t.find(request.treeTargetId);
            if (target >= 0) {
                // Everything left out but the split walkway.
                std::vector<uint32_t> kept;
                for (uint32_t slot : removed)
                    if (!std::binary_search(walkway.begin(), walkway.end(), slot)) kept.push_back(slot);
                std::vector<uint32_t> all = removed;
                std::sort(all.begin(), all.end());
                std::vector<int> stops;
                if (const int s = t.find(request.treeSourceId); s >= 0)
                    stops.push_back(s);
                else
                    for (const Graph::Arc& a : sources) stops.push_back(t.find(a.to));
                *tree = treeFor(topo, target, std::move(kept), all, stops);
            }
        }
        return Graph(std::move(topo), removed, sources);
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_fallbacks;
    }
    std::vector<unsigned char> leaveOut(paths.size(), 0);
    for (uint32_t i : picked) leaveOut[i] = 1;
    const bool split = request.split;
    const int a = request.splitA, b = request.splitB;
    const Velm::Data::Path* first = paths.data();
    auto skip = [&](const Velm::Data::Path& p) {
        if (leaveOut[static_cast<size_t>(&p - first)]) return true;
        if (!split) return false;
        const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
        const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
        return touchesA && touchesB;
    };
    return Graph(paths, skip, legs, false);
}
