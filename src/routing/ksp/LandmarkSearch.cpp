#include "routing/ksp/LandmarkSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "routing/ksp/DijkstraShortestPathAlg.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kUnknown = -2;
} // namespace

LandmarkTables::LandmarkTables(std::shared_ptr<const Graph::Topology> topo, int count, unsigned seed,
                               Precision precision)
    : m_topo(std::move(topo)) {
    m_size = static_cast<int>(m_topo->vertices.size());
    if (m_size == 0 || count <= 0) return;
    m_count = std::min(count, m_size);
    const size_t n = static_cast<size_t>(m_size), L = static_cast<size_t>(m_count);
    m_from.assign(n * L, kInf);
    m_to.assign(n * L, kInf);
    Graph whole(m_topo, {}, {});
    DijkstraShortestPathAlg dijkstra(&whole);
    // nearest[v]: least weight from a chosen landmark to v (infinity: none reaches it yet).
    std::vector<double> nearest(n, kInf);
    auto farthest = [&]() {
        int best = -1;
        double far = -1.0;
        for (size_t v = 0; v < n; ++v)
            if (nearest[v] != kInf && nearest[v] > far) {
                far = nearest[v];
                best = static_cast<int>(v);
            }
        return best;
    };
    std::mt19937 rng(seed);
    const int start = static_cast<int>(rng() % n);
    dijkstra.determine_shortest_paths(whole.vertexAt(start), nullptr, true);
    for (size_t v = 0; v < n; ++v)
        if (dijkstra.hasDistanceAt(static_cast<int>(v))) nearest[v] = dijkstra.distanceAt(static_cast<int>(v));
    double largest = 0.0;
    for (size_t i = 0; i < L; ++i) {
        int landmark = farthest();
        if (landmark < 0 || nearest[static_cast<size_t>(landmark)] == 0.0) {
            // Everything reachable is a landmark already: take one not yet chosen.
            landmark = static_cast<int>(i == 0 ? start : rng() % n);
            while (std::find(m_landmarks.begin(), m_landmarks.end(), landmark) != m_landmarks.end())
                landmark = (landmark + 1) % m_size;
        }
        m_landmarks.push_back(landmark);
        if (i == 0) std::fill(nearest.begin(), nearest.end(), kInf);
        dijkstra.determine_shortest_paths(whole.vertexAt(landmark), nullptr, true);
        for (size_t v = 0; v < n; ++v) {
            if (!dijkstra.hasDistanceAt(static_cast<int>(v))) continue;
            const double d = dijkstra.distanceAt(static_cast<int>(v));
            m_from[v * L + i] = d;
            nearest[v] = std::min(nearest[v], d);
            largest = std::max(largest, d);
        }
        dijkstra.determine_shortest_paths(nullptr, whole.vertexAt(landmark), false);
        for (size_t v = 0; v < n; ++v) {
            if (!dijkstra.hasDistanceAt(static_cast<int>(v))) continue;
            m_to[v * L + i] = dijkstra.distanceAt(static_cast<int>(v));
            largest = std::max(largest, m_to[v * L + i]);
        }
    }
    m_slack = 1e-9 * largest;
    if (precision == Precision::Single) {
        m_fromSingle.assign(m_from.begin(), m_from.end());
        m_toSingle.assign(m_to.begin(), m_to.end());
        std::vector<double>().swap(m_from);
        std::vector<double>().swap(m_to);
        // Each stored weight is off by up to half a unit in its last place.
        m_slack += 2.0 * std::ldexp(largest, -24);
    }
}

void LandmarkTables::target(uint32_t t, Target& out) const {
    const size_t L = static_cast<size_t>(m_count);
    out.from.resize(L);
    out.to.resize(L);
    for (size_t i = 0; i < L; ++i) {
        out.from[i] = m_from.empty() ? m_fromSingle[t * L + i] : m_from[t * L + i];
        out.to[i] = m_to.empty() ? m_toSingle[t * L + i] : m_to[t * L + i];
    }
}

double LandmarkTables::bound(uint32_t v, const Target& t) const {
    const size_t L = static_cast<size_t>(m_count);
    if (m_from.empty()) return boundOver(m_fromSingle.data() + v * L, m_toSingle.data() + v * L, t);
    return boundOver(m_from.data() + v * L, m_to.data() + v * L, t);
}

template <class T>
double LandmarkTables::boundOver(const T* from, const T* to, const Target& t) const {
    const size_t L = static_cast<size_t>(m_count);
    double best = 0.0;
    for (size_t i = 0; i < L; ++i) {
        // w(v,t) >= w(l,t) - w(l,v) and w(v,t) >= w(v,l) - w(t,l). Where both
        // terms are infinite the difference is undefined and tells nothing;
        // the comparisons pass over it.
        const double viaFrom = t.from[i] - static_cast<double>(from[i]);
        const double viaTo = static_cast<double>(to[i]) - t.to[i];
        if (viaFrom > best) best = viaFrom;
        if (viaTo > best) best = viaTo;
    }
    if (best == kInf) return kInf;
    return best > m_slack ? best - m_slack : 0.0;
}

double LandmarkTables::bound(uint32_t v, uint32_t t) const {
    if (static_cast<int>(v) >= m_size || static_cast<int>(t) >= m_size) return 0.0;
    Target target;
    this->target(t, target);
    return bound(v, target);
}

void LandmarkSearch::prepare(size_t n) {
    for (uint32_t v : m_touched) {
        m_dist[v] = kInf;
        m_pred[v] = -1;
        m_dpred[v] = kUnknown;
    }
    m_touched.clear();
    for (uint32_t v : m_bounded) m_bound[v] = -1.0;
    m_bounded.clear();
    m_heap.clear();
    m_seq = 0;
    if (m_dist.size() < n) {
        m_dist.resize(n, kInf);
        m_bound.resize(n, -1.0);
        m_pred.resize(n, -1);
        m_dpred.resize(n, kUnknown);
        m_queued.resize(n, 0);
    }
}

void LandmarkSearch::push(uint32_t v, double key) {
    const Entry e{key, ++m_seq, v};
    m_queued[v] = e.seq;
    searchQueuePush(m_heap, e);
}

LandmarkSearch::Entry LandmarkSearch::pop() { return searchQueuePop(m_heap); }

double LandmarkSearch::boundAt(uint32_t v) {
    double& b = m_bound[v];
    if (b < 0.0) {
        m_bounded.push_back(v);
        // The request's own vertices (the position) are not in the tables.
        b = static_cast<int>(v) < m_tables.size() && static_cast<int>(m_sink) < m_tables.size()
                ? m_tables.bound(v, m_target)
                : 0.0;
    }
    return b;
}

LandmarkSearch::Result LandmarkSearch::route(const Graph& g, int source, int target, Ties ties) {
    Result out;
    const size_t n = static_cast<size_t>(g.vertexSlots());
    prepare(n);
    if (source < 0 || target < 0 || static_cast<size_t>(source) >= n || static_cast<size_t>(target) >= n) return out;
    m_graph = &g;
    m_source = static_cast<uint32_t>(source);
    m_sink = static_cast<uint32_t>(target);
    if (target < m_tables.size()) m_tables.target(m_sink, m_target);
    const bool marks = g.anyRemoved();
    const uint32_t structure = static_cast<uint32_t>(g.structureSize());
    const Graph::Topology& t = g.topology();

    auto relaxFrom = [&](uint32_t c, double limit) {
        const double dc = m_dist[c];
        auto relax = [&](uint32_t v, double w, uint32_t slot) {
            const double d = dc + w;
            if (!(d < m_dist[v])) return;
            if (marks && (g.isEdgeRemoved(slot) || g.isVertexRemoved(static_cast<int>(v)))) return;
            const double h = boundAt(v);
            if (h == kInf || d + h > limit) return;
            if (m_dist[v] == kInf) m_touched.push_back(v);
            m_dist[v] = d;
            m_pred[v] = static_cast<int32_t>(c);
            // A vertex taken out before may come back: with rounding the
            // bounds are not exactly consistent, and the weights must be exact.
            push(v, d + h);
        };
        if (c < structure) {
            for (uint32_t k = t.outStart[c], end = t.outStart[c + 1]; k < end; ++k) relax(t.outTo[k], t.outWeight[k], k);
        } else {
            const Graph::Row row = g.outRow(static_cast<int>(c));
            for (uint32_t i = 0; i < row.size; ++i) relax(row.to[i], row.weight[i], row.firstSlot + i);
        }
    };

    m_touched.push_back(m_source);
    m_dist[m_source] = 0.0;
    const double h0 = boundAt(m_source);
    if (h0 == kInf) return out;
    push(m_source, h0);
    bool reached = false;
    double D = kInf;
    while (!m_heap.empty()) {
        // Once the target is out, the vertices left whose key reaches its
        // weight can still lie on an equally short route: they are wanted for
        // the ties, nothing beyond them.
        if (reached && m_heap.front().key > D) break;
        const Entry e = pop();
        const uint32_t c = e.vertex;
        if (m_queued[c] != e.seq) continue;
        ++out.settled;
        if (c == m_sink) {
            if (!reached) {
                reached = true;
                D = m_dist[c];
            }
            if (ties == Ties::Any) break;
            continue;
        }
        if (marks && g.isVertexRemoved(static_cast<int>(c))) continue;
        relaxFrom(c, D);
    }
    if (!reached) return out;
    out.weight = D;
    m_levelTie = false;
    for (int v = static_cast<int>(m_sink); v >= 0;) {
        out.vertices.push_back(v);
        if (v == static_cast<int>(m_source)) break;
        v = ties == Ties::Any ? m_pred[static_cast<size_t>(v)] : dijkstraPredecessor(static_cast<uint32_t>(v));
    }
    if (m_levelTie) {
        // Predecessors of the same weight (weightless arcs) leave the order
        // of Dijkstra's queue to its insertion sequence: replay a Dijkstra,
        // confined to what A* reached within the route's weight.
        out.replayed = true;
        out.vertices.clear();
        if (m_allowed.size() < n) m_allowed.resize(n, kInf);
        for (uint32_t v : m_touched) m_allowed[v] = 0.0;
        DijkstraShortestPathAlg dijkstra(const_cast<Graph*>(&g));
        dijkstra.setPruning(DijkstraShortestPathAlg::Bounds(m_allowed.data()), D);
        std::unique_ptr<BasePath> path(dijkstra.get_shortest_path(g.vertexAt(source), g.vertexAt(target)));
        const std::vector<BaseVertex*>& found = path->vertices();
        for (auto x = found.rbegin(); x != found.rend(); ++x) out.vertices.push_back((*x)->index());
        for (uint32_t v : m_touched) m_allowed[v] = kInf;
    }
    std::reverse(out.vertices.begin(), out.vertices.end());
    if (out.vertices.empty() || out.vertices.front() != source) out.vertices.clear(); // cannot happen with exact weights
    return out;
}

// Dijkstra gives v the first predecessor it settles among those that reach
// v's final weight: the tight one it settles first.
int LandmarkSearch::dijkstraPredecessor(uint32_t v) {
    if (v == m_source) return -1;
    if (m_dpred[v] != kUnknown) return m_dpred[v];
    const Graph& g = *m_graph;
    const Graph::Topology& t = g.topology();
    const bool marks = g.anyRemoved();
    int best = -1;
    auto consider = [&](uint32_t c, double w, uint32_t slot) {
        // The target ends a Dijkstra run: nothing is relaxed from it.
        if (c == m_sink || m_dist[c] == kInf || m_dist[c] + w != m_dist[v]) return;
        if (marks && (g.isEdgeRemoved(slot) || g.isVertexRemoved(static_cast<int>(c)))) return;
        if (m_dist[c] == m_dist[v]) {
            // Left to the replay; skipping it keeps every chain here strictly descending.
            m_levelTie = true;
            return;
        }
        if (best < 0 || settlesBefore(c, static_cast<uint32_t>(best))) best = static_cast<int>(c);
    };
    if (v < static_cast<uint32_t>(g.structureSize())) {
        for (uint32_t k = t.inStart[v], end = t.inStart[v + 1]; k < end; ++k)
            consider(t.inFrom[k], t.inWeight[k], t.inEdge[k]);
        for (const Graph::InArc& a : g.sourceArcsIn())
            if (a.to == v) consider(a.from, a.weight, a.slot);
    }
    m_dpred[v] = best;
    return best;
}

// Dijkstra settles by (weight, order of the last push), and a vertex is last
// pushed while its predecessor is relaxed, in that predecessor's row order:
// equal weights go by the predecessors' own order, then by row position.
bool LandmarkSearch::settlesBefore(uint32_t a, uint32_t b) {
    for (;;) {
        if (a == b) return false;
        if (a == m_source) return true;
        if (b == m_source) return false;
        if (m_dist[a] != m_dist[b]) return m_dist[a] < m_dist[b];
        const int pa = dijkstraPredecessor(a), pb = dijkstraPredecessor(b);
        if (pa < 0 || pb < 0) return pa < pb; // not on a route from the source
        if (pa == pb)
            return m_graph->slotOf(pa, static_cast<int>(a)) < m_graph->slotOf(pb, static_cast<int>(b));
        a = static_cast<uint32_t>(pa);
        b = static_cast<uint32_t>(pb);
    }
}
